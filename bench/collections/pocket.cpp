// Pocket on a full store (100 notes of 100,000 ASCII characters, an index of about 10 MB)
// against the bare file operations on the same bytes, timed in the same run: load against
// readBoundedFile plus parseJson, addData of 1 KiB against a read, a compare and a durable
// replace of the index. The goal is a ratio of at most 2 for both.
//
// Each iteration times both sides, in alternating order, after two untimed rounds; the counters
// are medians over the iterations: wall time ("*_ms", "ratio") and the thread's CPU time
// ("*_cpu_ms", "cpu_ratio"; waiting for the disk is not counted there), and the page faults.
#include "collections/PocketWorker.h"
#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"
#include "platform/StrictJson.h"

#include "BenchSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

using namespace plenk;

namespace {

constexpr int warmUpRounds = 2;
constexpr int timedRounds = 15;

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
    QTemporaryDir dir {bench::dataFolder() + u"/bench-XXXXXX"};
    QString root = QDir(dir.path()).canonicalPath() + u"/Pocket";
    QString index = root + u"/index.json";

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

struct Sample {
    double wall = 0; // ms
    double cpu = 0; // ms
    double faults = 0;
};

Sample measure(const std::function<void()> &work)
{
    const auto cpuNow = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    const auto faultsNow = [] {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return double(usage.ru_minflt + usage.ru_majflt);
    };
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuNow();
    const double faultsStart = faultsNow();
    work();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count(),
        cpuNow() - cpuStart, faultsNow() - faultsStart};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Times `bare` and `pocket` once per round, in alternating order, and reports the medians;
// `afterPocket`, when given, runs untimed right after each run of `pocket`.
void compare(benchmark::State &state, const std::function<void()> &bare, const std::function<void()> &pocket,
    const std::function<void()> &afterPocket = {})
{
    const auto runPocket = [&] {
        const Sample sample = measure(pocket);
        if (afterPocket)
            afterPocket();
        return sample;
    };
    std::vector<Sample> bareSamples, pocketSamples;
    for (auto _ : state) {
        for (int round = 0; round < warmUpRounds + timedRounds; ++round) {
            Sample b, p;
            if (round % 2 == 0) {
                b = measure(bare);
                p = runPocket();
            } else {
                p = runPocket();
                b = measure(bare);
            }
            if (round >= warmUpRounds) {
                bareSamples.push_back(b);
                pocketSamples.push_back(p);
            }
        }
    }
    const auto medianOf = [](const std::vector<Sample> &samples, double Sample::*field) {
        std::vector<double> values;
        for (const Sample &s : samples)
            values.push_back(s.*field);
        return median(values);
    };
    const double bareWall = medianOf(bareSamples, &Sample::wall);
    const double pocketWall = medianOf(pocketSamples, &Sample::wall);
    const double bareCpu = medianOf(bareSamples, &Sample::cpu);
    const double pocketCpu = medianOf(pocketSamples, &Sample::cpu);
    state.counters["bare_ms"] = bareWall;
    state.counters["pocket_ms"] = pocketWall;
    state.counters["ratio"] = pocketWall / bareWall;
    state.counters["bare_cpu_ms"] = bareCpu;
    state.counters["pocket_cpu_ms"] = pocketCpu;
    state.counters["cpu_ratio"] = pocketCpu / bareCpu;
    state.counters["bare_faults"] = medianOf(bareSamples, &Sample::faults);
    state.counters["pocket_faults"] = medianOf(pocketSamples, &Sample::faults);
}

void BM_PocketLoadFull(benchmark::State &state)
{
    const Store store(100);
    const auto bare = [&] {
        const auto bytes = platform::readBoundedFile(store.index, pocket::maxIndexBytes);
        const auto parsed = platform::parseJson(bytes.value());
        benchmark::DoNotOptimize(parsed);
    };
    const auto pocket = [&] {
        PocketWorker worker = store.worker();
        if (!worker.load() || worker.entries().size() != 100)
            state.SkipWithError("load failed");
    };
    compare(state, bare, pocket);
    state.counters["index_MB"] = double(QFileInfo(store.index).size()) / 1e6;
}
BENCHMARK(BM_PocketLoadFull)->Unit(benchmark::kMillisecond)->Iterations(1);

// 99 notes, so that one more item fits; the added copy is removed again outside the timing.
void BM_PocketAddData1KiB(benchmark::State &state)
{
    const Store store(99);
    PocketWorker worker = store.worker();
    if (!worker.load())
        state.SkipWithError("load failed");
    // What the bare side expects to find, held apart from what it reads, as the worker holds it.
    const QByteArray expected = platform::readBoundedFile(store.index, pocket::maxIndexBytes).value();
    const QByteArray payload(1024, 'p');
    const auto bare = [&] {
        const auto bytes = platform::readBoundedFile(store.index, pocket::maxIndexBytes);
        if (!bytes || *bytes != expected
            || !platform::writeFileDurably(store.root, QStringLiteral("index.json"), *bytes).ok())
            state.SkipWithError("bare write failed");
    };
    const auto pocket = [&] {
        if (!worker.addData(payload, PocketKind::file, QStringLiteral("Bytes"), QStringLiteral("bin")))
            state.SkipWithError("addData failed");
    };
    // The copy goes again, so that the bare side finds the index it expects.
    const auto removeAgain = [&] {
        if (!worker.remove(worker.entries().last().id))
            state.SkipWithError("remove failed");
    };
    compare(state, bare, pocket, removeAgain);
}
BENCHMARK(BM_PocketAddData1KiB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // glibc gives large freed blocks back to the system or keeps them depending on its history,
    // and a block mapped afresh costs a page fault per page, which on a virtual machine can
    // outweigh the work measured several times over. Freed memory stays in the process here, so
    // that both sides are timed with a warm heap as well as a warm page cache.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
