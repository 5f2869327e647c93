// The cost of one crash-safe snapshot write against the bare durable-replace sequence
// (write, fsync, rename, folder fsync) on the same folder. The store adds a read before, a
// last comparison before the rename and a read-back after it; the figure of interest is the
// ratio printed at the end.

#include "focus/FocusRecoveryFileStorage.h"

#include "BenchSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// Each call draws new session and generation ids, so two snapshots differ in these as well as in
// the remaining time.
QByteArray snapshotBytes(double remaining)
{
    plenk::FocusRecoverySnapshot s;
    s.sessionID = QUuid::createUuid();
    s.generationID = QUuid::createUuid();
    s.phase = plenk::FocusRecoveryPhase::running;
    s.duration = 1500.0;
    s.remaining = remaining;
    s.savedAt = 787000000.25;
    s.continuousAtSave = 12345.5;
    s.bootID = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
    return s.encode().value();
}

void compareAndWrite(benchmark::State &state)
{
    const QString folder = bench::storeFolder(u"Plenk/Focus"_s);
    plenk::FocusRecoveryFileStorage storage(folder + u"/session.json"_s);
    const QByteArray a = snapshotBytes(1200.0), b = snapshotBytes(600.0);
    // The file may hold a snapshot from an earlier call of this function, so the first comparison
    // starts from what is there now, which can be nothing.
    std::optional<QByteArray> stored = storage.read().value();
    bool flip = false;
    for (auto _ : state) {
        // Alternating the two values, b first, means that each write after the first replaces
        // different bytes.
        const QByteArray &next = flip ? a : b;
        if (!storage.compareAndWrite(next, stored)) {
            state.SkipWithError("write failed");
            break;
        }
        // The next call must expect the bytes just written; with the old value its comparison
        // would no longer match the file.
        stored = next;
        flip = !flip;
    }
}

void bareSequence(benchmark::State &state)
{
    const QByteArray folder = QFile::encodeName(bench::storeFolder(u"Plenk/Focus"_s));
    const QByteArray target = folder + "/bare.json";
    const QByteArray a = snapshotBytes(1200.0), b = snapshotBytes(600.0);
    bool flip = false;
    unsigned counter = 0;
    for (auto _ : state) {
        const QByteArray &next = flip ? a : b;
        // O_EXCL refuses an existing name, so each round takes a new number: the third writes
        // .bare-3.tmp. The rename uses the name up, which lets the counter start over when the
        // function is called again.
        const QByteArray temporary = folder + "/.bare-" + QByteArray::number(++counter) + ".tmp";
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A short write counts as a failure, and fsync runs only after a complete one, so the data
        // is on disk before the rename puts it in place.
        const bool ok
            = fd >= 0 && ::write(fd, next.constData(), size_t(next.size())) == next.size() && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        // The rename is an entry in the folder, so the folder needs its own fsync for the
        // replacement to survive a crash.
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!ok || ::rename(temporary.constData(), target.constData()) != 0 || dir < 0 || ::fsync(dir) != 0) {
            state.SkipWithError("bare write failed");
            break;
        }
        ::close(dir);
        flip = !flip;
    }
}

// Most of the work is waiting for the disk, which CPU time would leave out, so both are measured
// in real time.
BENCHMARK(compareAndWrite)->UseRealTime();
BENCHMARK(bareSequence)->UseRealTime();

// Keeps the mean real time of each benchmark so that the ratio can be printed.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool aggregateMean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            // With repetitions the mean is reported after the single runs and overwrites their
            // times; without them the single run's time stays. The key is the bare function name,
            // without the "/real_time" suffix shown in the table.
            if (run.run_type == Run::RT_Iteration || aggregateMean)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A command-line filter or a failed run can leave one time out; the check keeps operator[]
    // from inserting a zero and dividing by it.
    if (reporter.times.contains("compareAndWrite") && reporter.times.contains("bareSequence")) {
        std::printf("compareAndWrite / bare sequence = %.2f (target: at most 1.5)\n",
            reporter.times["compareAndWrite"] / reporter.times["bareSequence"]);
    }
    benchmark::Shutdown();
    return 0;
}
