// 500 items moved to the trash and brought back by the Files worker, against GIO's g_file_trash
// of 500 items (which cannot bring them back). Goal: at most 3 times g_file_trash.

#include "files/FilesWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace plenk;

constexpr int itemCount = 500;

QString makeItems(const QTemporaryDir &dir)
{
    const QString root = QDir(dir.path()).canonicalPath() + QStringLiteral("/R");
    QDir().mkpath(root);
    for (int i = 0; i < itemCount; ++i) {
        const QByteArray name = (root + QStringLiteral("/item-%1.txt").arg(i)).toUtf8();
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        (void)!::write(fd, "x", 1);
        ::close(fd);
    }
    return root;
}

// Each round's folder is made and removed while the clock is paused: removing 500 restored items
// is no part of trashing them.
void gioTrash(benchmark::State &state)
{
    std::optional<QTemporaryDir> dir;
    for (auto _ : state) {
        state.PauseTiming();
        dir.emplace();
        const QString root = makeItems(*dir);
        state.ResumeTiming();
        for (int i = 0; i < itemCount; ++i) {
            GFile *file = g_file_new_for_path((root + QStringLiteral("/item-%1.txt").arg(i)).toUtf8().constData());
            g_file_trash(file, nullptr, nullptr);
            g_object_unref(file);
        }
    }
}
BENCHMARK(gioTrash)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void workerTrashAndRestore(benchmark::State &state)
{
    FilesWorker worker;
    std::optional<QTemporaryDir> dir;
    for (auto _ : state) {
        state.PauseTiming();
        dir.emplace();
        const QString root = makeItems(*dir);
        const auto connected = worker.connectRoot(QUrl::fromLocalFile(root), FileAccessMode::fullAccess, {}).result();
        QList<FileEntry> entries;
        for (int i = 0; i < itemCount; ++i)
            entries.append(readEntry(QUrl::fromLocalFile(root + QStringLiteral("/item-%1.txt").arg(i))).value());
        state.ResumeTiming();
        const auto result = worker.perform(*connected, entries, {FileBatchAction::Kind::trash, {}}).result();
        for (const FileItemOutcome &outcome : result->outcomes) {
            if (!outcome.undoRecord || !worker.undo(*connected, *outcome.undoRecord).result()) {
                state.SkipWithError("an item did not come back");
                return;
            }
        }
    }
}
// CPU time counts every thread, the worker's too.
BENCHMARK(workerTrashAndRestore)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
