// Drafts commits run on the main thread. One commit of an envelope of about 8 MiB (the file's
// limit) against the bare sequence over the same bytes in the same run: a read of the file, a
// durable write (temporary file, fsync, rename, folder fsync) and a read-back. The counter
// "ratio" is the commit's time over the bare sequence's; the goal is at most 1.5. A close with
// nothing unsaved over that file is the second figure; the goal is under 1 ms.
//
// Both sides are timed alike and their page faults reported ("bare_faults", "commit_faults", per
// iteration): memory mapped afresh costs tens of microseconds a page on a virtual machine, so a
// side that allocates 8 MiB anew pays for it here as it would in the application.
#include "collections/LocalDrafts.h"
#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"

#include "BenchSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

using bench::Clock;
using bench::secondsSince;

long pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Eight edits of desks with 12 documents each, bookmarks of 64,000 bytes: about 8.2 MB.
QList<DeskDraft> largeDrafts(const QString &name)
{
    QList<DeskDraft> drafts;
    for (int d = 0; d < 8; ++d) {
        const SavedDesk base {QUuid::createUuid(), u"Desk %1"_s.arg(d), std::nullopt, u"note"_s, {}, 1000.0};
        SavedDesk desk = base;
        desk.name = name;
        for (int r = 0; r < 12; ++r) {
            desk.resources.append({QUuid::createUuid(), u"Item %1"_s.arg(r), DeskResourceKind::file,
                u"/home/user/Documents/desk-%1/item-%2.txt"_s.arg(d).arg(r), QByteArray(64'000, char('a' + r)),
                std::nullopt});
        }
        drafts.append(
            {QUuid::createUuid(), desk, base, QUuid::createUuid(), QString(), false, std::nullopt, 1.0, 2.0, 1});
    }
    return drafts;
}

void BM_DraftsCommit(benchmark::State &state)
{
    const QString folder = bench::storeFolder(u"Plenk/Drafts"_s);
    const QString file = folder + u"/drafts.json"_s;
    QFile::remove(file);
    LocalDrafts drafts(std::make_unique<DraftFileStorage>(file));
    const QList<DeskDraft> first = largeDrafts(u"First"_s);
    QList<DeskDraft> second = first;
    for (DeskDraft &draft : second)
        draft.desk.name = u"Second"_s;
    drafts.setDeskDrafts(first);
    if (!drafts.prepareToClose()) {
        state.SkipWithError("the first commit failed");
        return;
    }
    const qsizetype size = drafts.storedBytes()->size();
    if (!platform::writeFileDurably(folder, u"bare.json"_s, *drafts.storedBytes()).ok())
        state.SkipWithError("the bare file could not be written");

    double bare = 0;
    double commit = 0;
    long bareFaults = 0;
    long commitFaults = 0;
    bool flip = false;
    for (auto _ : state) {
        // The same bytes through the bare sequence, beside the drafts file.
        const QByteArray bytes = *drafts.storedBytes();
        long faults = pageFaults();
        auto start = Clock::now();
        benchmark::DoNotOptimize(platform::readBoundedFile(folder + u"/bare.json"_s, 1 << 24));
        const auto written = platform::writeFileDurably(folder, u"bare.json"_s, bytes);
        benchmark::DoNotOptimize(platform::readBoundedFile(folder + u"/bare.json"_s, 1 << 24));
        bare += secondsSince(start);
        bareFaults += pageFaults() - faults;
        if (!written.ok())
            state.SkipWithError("the bare write failed");

        flip = !flip;
        drafts.setDeskDrafts(flip ? second : first);
        faults = pageFaults();
        start = Clock::now();
        const bool committed = drafts.prepareToClose();
        commit += secondsSince(start);
        commitFaults += pageFaults() - faults;
        if (!committed)
            state.SkipWithError("a commit failed");
    }
    state.counters["megabytes"] = double(size) / 1e6;
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["commit_ms"] = commit * 1000 / double(state.iterations());
    state.counters["ratio"] = commit / bare;
    state.counters["bare_faults"] = double(bareFaults) / double(state.iterations());
    state.counters["commit_faults"] = double(commitFaults) / double(state.iterations());
}
BENCHMARK(BM_DraftsCommit)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PrepareToCloseNothingUnsaved(benchmark::State &state)
{
    const QString file = bench::storeFolder(u"Plenk/Drafts"_s) + u"/drafts.json"_s;
    LocalDrafts drafts(std::make_unique<DraftFileStorage>(file));
    if (!drafts.isAvailable() || drafts.deskDrafts().isEmpty()) {
        state.SkipWithError("the drafts file did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(drafts.prepareToClose());
}
BENCHMARK(BM_PrepareToCloseNothingUnsaved)->Unit(benchmark::kMicrosecond);

// The parts of a commit that are pure computation, for comparison.
void BM_Encode(benchmark::State &state)
{
    const DraftEnvelope e {1, {}, largeDrafts(u"First"_s)};
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeDraftEnvelope(e));
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
void BM_Validate(benchmark::State &state)
{
    const DraftEnvelope e {1, {}, largeDrafts(u"First"_s)};
    for (auto _ : state)
        benchmark::DoNotOptimize(e.isValid());
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
