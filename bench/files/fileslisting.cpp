// Listing a folder of 10,000 files with every report applied on the main thread, against a bare
// readdir + statx loop over the same folder. Goals: at most 1.75 times the bare loop; the first
// report with entries on the main thread within 5 ms.

#include "files/FilesWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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
BENCHMARK(bareReaddirStatx)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void workerListingAppliedOnMainThread(benchmark::State &state)
{
    FilesWorker worker;
    const auto root = worker.connectRoot(QUrl::fromLocalFile(folder()), FileAccessMode::readOnly, {}).result();
    if (!root) {
        state.SkipWithError("cannot connect the folder");
        return;
    }
    QList<double> firstReports;
    for (auto _ : state) {
        QList<FileEntry> shown;
        QElapsedTimer clock;
        clock.start();
        qint64 firstReport = -1;
        QEventLoop loop;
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
        // The main thread sleeps until an event comes, as an application's would; the watcher's
        // event is posted after the last report's, so every report is applied when it fires.
        QFutureWatcher<FilesResult<FileListing>> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
        if (!future.result() || shown.size() != fileCount) {
            state.SkipWithError("the listing did not finish");
            return;
        }
        firstReports.append(double(firstReport) / 1e6);
        benchmark::DoNotOptimize(shown.size());
    }
    std::sort(firstReports.begin(), firstReports.end());
    state.counters["firstReportMs"] = firstReports.isEmpty() ? 0 : firstReports[firstReports.size() / 2];
}
// CPU time counts every thread: the worker's listing and the main thread's application.
BENCHMARK(workerListingAppliedOnMainThread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The two sides run in random turns, so a change in the shared machine's load falls on both
    // instead of on whichever runs second. A flag given on the command line still decides.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
