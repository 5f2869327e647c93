// Settings store and durable file latency on this machine's disk.
#include "platform/DurableFile.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace plenk::platform;

namespace {

// Under the user's data folder rather than /tmp, which may be memory-backed.
QString benchFolder()
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath());
    QDir().mkpath(base);
    return base;
}

void BM_UserDefaultsSet(benchmark::State &state)
{
    QTemporaryDir dir(benchFolder() + u"/bench-XXXXXX");
    auto defaults = UserDefaults::open(dir.filePath(QStringLiteral("defaults.sqlite3")));
    double v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults->setValue(QStringLiteral("plenk.sound.volume"), v += 0.001));
}
BENCHMARK(BM_UserDefaultsSet)->Unit(benchmark::kMicrosecond);

void BM_UserDefaultsGet(benchmark::State &state)
{
    auto defaults = UserDefaults::inMemory();
    for (int i = 0; i < 200; ++i)
        defaults->setValue(QStringLiteral("plenk.key.") + QString::number(i), i);
    const QString key = QStringLiteral("plenk.key.42");
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults->integerValue(key));
}
BENCHMARK(BM_UserDefaultsGet)->Unit(benchmark::kNanosecond);

void BM_DurableWrite(benchmark::State &state)
{
    QTemporaryDir dir(benchFolder() + u"/bench-XXXXXX");
    const QByteArray bytes(600, 'x'); // about the size of a Focus snapshot
    for (auto _ : state)
        benchmark::DoNotOptimize(writeFileDurably(dir.path(), QStringLiteral("session.json"), bytes).ok());
}
BENCHMARK(BM_DurableWrite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
