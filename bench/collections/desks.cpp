// Loading the saved desks on the main thread: 12 desks of 12 resources with 65,536-byte
// bookmarks (about 13 MB as Base64 JSON), against one bare parseJson of the same bytes, timed in
// the same run. The counter "ratio" is the load's wall time over the bare parse's, "cpu_ratio"
// the same in thread CPU time; the goal is at most 3.
//
// The heap is kept from shrinking: otherwise glibc hands the freed tree or records back to the
// system after one of the two and the other pays to fault them in again (tens of microseconds a
// page on a virtual machine), so the ratio measured which of them the trim happened to follow.
// The page faults each one still takes are reported as "faults_bare" and "faults_load".
#include "collections/SavedDesks.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

using namespace plenk;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    Clock::time_point wall = Clock::now();
    double cpu = threadSeconds();
    long faults = minorFaults();

    static double threadSeconds()
    {
        timespec ts {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    static long minorFaults()
    {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }
};

struct Totals {
    double wall = 0;
    double cpu = 0;
    double faults = 0;

    void add(const Sample &start)
    {
        const Sample end;
        wall += std::chrono::duration<double>(end.wall - start.wall).count();
        cpu += end.cpu - start.cpu;
        faults += double(end.faults - start.faults);
    }
};

class FixedStorage final : public SavedDesksStorage {
public:
    QByteArray bytes;
    std::optional<QString> recoveryCopyURL() const override { return std::nullopt; }
    std::expected<std::optional<QByteArray>, SavedDesksStorageError> storedData() const override
    {
        return std::optional(bytes);
    }
    std::optional<QByteArray> storedValueCopy() const override { return bytes; }
    std::expected<void, SavedDesksStorageError> store(const QByteArray &) override { return {}; }
    std::expected<QString, SavedDesksStorageError> writeRecoveryCopy(const QByteArray &) override { return QString(); }
};

QByteArray fullValue()
{
    QList<SavedDesk> desks;
    for (int d = 0; d < 12; ++d) {
        SavedDesk desk {
            QUuid::createUuid(), QStringLiteral("Desk %1").arg(d), std::nullopt, QStringLiteral("note"), {}, 1000.0};
        for (int r = 0; r < 12; ++r) {
            QByteArray bookmark(maximumBookmarkBytes, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bookmark.data()), bookmark.size() / 4);
            desk.resources.append({QUuid::createUuid(), QStringLiteral("Item %1").arg(r), DeskResourceKind::file,
                QStringLiteral("/home/user/Documents/desk-%1/item-%2.txt").arg(d).arg(r), bookmark, std::nullopt});
        }
        desks.append(desk);
    }
    return SavedDesks::encodeStoredValue(desks);
}

void BM_SavedDesksLoad(benchmark::State &state)
{
    const auto defaults = platform::UserDefaults::inMemory();
    auto owned = std::make_unique<FixedStorage>();
    FixedStorage *storage = owned.get();
    storage->bytes = fullValue();
    SavedDesks desks(
        *defaults, [] { return 0.0; }, std::move(owned));
    if (desks.desks().size() != 12 || desks.recovery())
        state.SkipWithError("the value did not load");
    Totals bare;
    Totals load;
    for (auto _ : state) {
        const Sample beforeParse;
        benchmark::DoNotOptimize(platform::parseJson(storage->bytes));
        bare.add(beforeParse);
        const Sample beforeLoad;
        desks.load();
        load.add(beforeLoad);
    }
    const double n = double(state.iterations());
    state.counters["megabytes"] = double(storage->bytes.size()) / 1e6;
    state.counters["bare_ms"] = bare.wall * 1000 / n;
    state.counters["load_ms"] = load.wall * 1000 / n;
    state.counters["ratio"] = load.wall / bare.wall;
    state.counters["cpu_ratio"] = load.cpu / bare.cpu;
    state.counters["faults_bare"] = bare.faults / n;
    state.counters["faults_load"] = load.faults / n;
}
BENCHMARK(BM_SavedDesksLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
