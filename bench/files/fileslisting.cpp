// Listing a folder of 10,000 files with every report applied on the main thread, against a bare
// readdir + statx loop over the same folder. Goals: at most 1.75 times the bare loop; the first
// report with entries on the main thread within 5 ms.

#include "files/FilesWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace plenk;

constexpr int fileCount = 10000;

const QString &folder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString root = QDir(dir.path()).canonicalPath() + QStringLiteral("/R");
        QDir().mkpath(root);
        for (int i = 0; i < fileCount; ++i) {
            const QByteArray name = (root + QStringLiteral("/file-%1.txt").arg(i)).toUtf8();
            ::close(::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        }
        return root;
    }();
    return path;
}

void bareReaddirStatx(benchmark::State &state)
{
    const QByteArray path = folder().toUtf8();
    for (auto _ : state) {
        DIR *stream = ::opendir(path.constData());
        int count = 0;
        while (const dirent *entry = ::readdir(stream)) {
            struct statx st { };
            if (::statx(::dirfd(stream), entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) == 0)
                ++count;
        }
        ::closedir(stream);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(bareReaddirStatx)->Unit(benchmark::kMillisecond);

void workerListingAppliedOnMainThread(benchmark::State &state)
{
    FilesWorker worker;
    const auto root = worker.connectRoot(QUrl::fromLocalFile(folder()), FileAccessMode::readOnly, {}).result();
    if (!root) {
        state.SkipWithError("cannot connect the folder");
        return;
    }
    double firstReportMs = 0;
    for (auto _ : state) {
        QList<FileEntry> shown;
        QElapsedTimer clock;
        clock.start();
        qint64 firstReport = -1;
        auto future = worker.list(*root, QUrl::fromLocalFile(folder()), [&](const FileListing &report) {
            QMetaObject::invokeMethod(
                qApp,
                [&, report] {
                    shown.append(report.entries);
                    if (firstReport < 0 && !report.entries.isEmpty())
                        firstReport = clock.nsecsElapsed();
                },
                Qt::QueuedConnection);
        });
        while (!future.isFinished() || shown.size() < fileCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        firstReportMs += double(firstReport) / 1e6;
        benchmark::DoNotOptimize(shown.size());
    }
    state.counters["firstReportMs"] = firstReportMs / double(state.iterations());
}
BENCHMARK(workerListingAppliedOnMainThread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
