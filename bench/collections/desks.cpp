// Loading the saved desks on the main thread: 12 desks of 12 resources with 65,536-byte
// bookmarks (about 13 MB as Base64 JSON), against one bare parseJson of the same bytes, timed in
// the same run. The counter "ratio" is the load's time over the bare parse; the goal is at most 3.
#include "collections/SavedDesks.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace plenk;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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
    double bare = 0;
    double load = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(platform::parseJson(storage->bytes));
        bare += secondsSince(start);
        start = Clock::now();
        desks.load();
        load += secondsSince(start);
    }
    state.counters["megabytes"] = double(storage->bytes.size()) / 1e6;
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["load_ms"] = load * 1000 / double(state.iterations());
    state.counters["ratio"] = load / bare;
}
BENCHMARK(BM_SavedDesksLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
