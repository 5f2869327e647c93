// Pocket on a full store (100 notes of 100,000 ASCII characters, an index of about 10 MB)
// against the bare file operations on the same bytes, timed in the same run. The counter
// "ratio" is Pocket's time over the bare time; the goal is at most 2 for both.
#include "collections/PocketWorker.h"
#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace plenk;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Under the user's data folder rather than /tmp, which may be memory-backed.
QString benchFolder()
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath());
    QDir().mkpath(base);
    return base;
}

QList<PocketItem> notes(int count)
{
    QList<PocketItem> items;
    for (int i = 0; i < count; ++i) {
        QString text(100000, u'a');
        text[0] = QChar(u'A' + i % 26);
        items.append({QUuid::createUuid(), PocketKind::text, QStringLiteral("Note %1").arg(i), 1000.0 + i, text,
            std::nullopt, text.size()});
    }
    return items;
}

struct Store {
    QTemporaryDir dir {benchFolder() + u"/bench-XXXXXX"};
    QString root = dir.path() + u"/Pocket";

    explicit Store(int count)
    {
        QDir().mkpath(root + u"/Files");
        QDir().mkpath(root + u"/Trash");
        (void)platform::writeFileDurably(root, QStringLiteral("index.json"), encodePocketIndex(notes(count)));
    }
    PocketWorker worker() const
    {
        return PocketWorker(
            root, std::make_shared<SystemPocketSecurityScope>(), std::make_shared<AtomicPocketIndexWriter>());
    }
};

void BM_PocketLoadFull(benchmark::State &state)
{
    const Store store(100);
    const QString index = store.root + u"/index.json";
    double bare = 0, pocket = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto bytes = platform::readBoundedFile(index, pocket::maxIndexBytes);
        benchmark::DoNotOptimize(platform::parseJson(*bytes));
        bare += secondsSince(start);

        start = Clock::now();
        PocketWorker worker = store.worker();
        if (!worker.load() || worker.entries().size() != 100)
            state.SkipWithError("load failed");
        pocket += secondsSince(start);
    }
    state.counters["index_MB"] = double(QFileInfo(index).size()) / 1e6;
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["pocket_ms"] = pocket * 1000 / double(state.iterations());
    state.counters["ratio"] = pocket / bare;
}
BENCHMARK(BM_PocketLoadFull)->Unit(benchmark::kMillisecond)->Iterations(20);

// 99 notes, so that one more item fits; the added copy is removed again outside the timing.
void BM_PocketAddData1KiB(benchmark::State &state)
{
    const Store store(99);
    PocketWorker worker = store.worker();
    if (!worker.load())
        state.SkipWithError("load failed");
    const QByteArray payload(1024, 'p');
    double bare = 0, pocket = 0;
    for (auto _ : state) {
        // Bare: read the index, compare it, replace it durably with the same bytes.
        auto start = Clock::now();
        const auto bytes = platform::readBoundedFile(store.root + u"/index.json", pocket::maxIndexBytes);
        benchmark::DoNotOptimize(*bytes == *bytes);
        (void)platform::writeFileDurably(store.root, QStringLiteral("index.json"), *bytes);
        bare += secondsSince(start);

        PocketWorker fresh = store.worker();
        if (!fresh.load())
            state.SkipWithError("reload failed");
        start = Clock::now();
        if (!fresh.addData(payload, PocketKind::file, QStringLiteral("Bytes"), QStringLiteral("bin")))
            state.SkipWithError("addData failed");
        pocket += secondsSince(start);
        if (!fresh.remove(fresh.entries().last().id))
            state.SkipWithError("remove failed");
    }
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["pocket_ms"] = pocket * 1000 / double(state.iterations());
    state.counters["ratio"] = pocket / bare;
}
BENCHMARK(BM_PocketAddData1KiB)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
