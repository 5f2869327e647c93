// A scan of the capture folder (4,046 other files and 50 captures of just under 2 MiB, so the 100 MiB budget holds them
// all) against a bare loop that reads and parses the same 50 files, timed in the same run. The counter "ratio" is the
// scan's time over the bare time; the goal is at most 2.
#include "collections/CaptureFolder.h"
#include "platform/StrictJson.h"

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

using bench::Clock;
using bench::secondsSince;

struct Folder {
    QTemporaryDir temporary {bench::dataFolder() + u"/capture-bench-XXXXXX"_s};
    QString path = temporary.path();
    QStringList captures;

    Folder()
    {
        for (int i = 0; i < 4046; ++i) {
            QFile other(path + u"/other-%1.txt"_s.arg(i));
            other.open(QIODevice::WriteOnly);
            other.write("x");
        }
        for (int i = 0; i < 50; ++i) {
            QByteArray payload(1500000, char('a' + i % 26));
            const CapturePacket packet {u"plenk.capture"_s, 1, platform::newUuid(), 1700000000000 + i,
                CaptureKind::file, std::nullopt, u"Notes.txt"_s, payload};
            const QString name = path + u'/' + platform::uuidText(packet.id) + u".plenkcapture"_s;
            QFile file(name);
            file.open(QIODevice::WriteOnly);
            file.write(packet.encode());
            captures.append(name);
        }
    }
};

void BM_CaptureScan(benchmark::State &state)
{
    const Folder folder;
    double bare = 0, scan = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const QString &name : folder.captures) {
            QFile file(name);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(CapturePacket::decode(file.readAll()));
        }
        bare += secondsSince(start);

        start = Clock::now();
        const auto result = scanCaptureFolder(folder.path);
        if (!result || result->packets.size() != 50 || result->isLimited) {
            state.SkipWithError(result
                    ? qPrintable(u"scan found %1, skipped %2, waiting %3, limited %4"_s.arg(result->packets.size())
                                     .arg(result->skippedCount)
                                     .arg(result->waitingCount)
                                     .arg(result->isLimited))
                    : "scan failed");
            break;
        }
        scan += secondsSince(start);
    }
    state.counters["bare_ms"] = bare * 1000 / double(state.iterations());
    state.counters["scan_ms"] = scan * 1000 / double(state.iterations());
    state.counters["ratio"] = scan / bare;
}
BENCHMARK(BM_CaptureScan)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
