// The system check-in's costs: one full live reading (storage, load, processors, memory pressure,
// battery, uptime and the rules), and the service's wakes over 30 seconds with nothing showing a
// reading (refresh stopped), against the same 30 seconds with the refresh running. Wakes are the
// main thread's context switches, read with getrusage as the Focus screen's wake counter does.

#include "utilities/health/LiveSystemHealthProvider.h"
#include "utilities/health/SystemHealthService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace plenk;

void BM_LiveReading(benchmark::State &state)
{
    LiveSystemHealthProvider provider;
    for (auto _ : state)
        benchmark::DoNotOptimize(provider.snapshot());
}
BENCHMARK(BM_LiveReading)->Unit(benchmark::kMicrosecond);

// Counts the readings the service takes.
class CountingProvider final : public SystemHealthProviding {
public:
    int readings = 0;
    SystemHealthSnapshot snapshot() override
    {
        ++readings;
        return m_live.snapshot();
    }

private:
    LiveSystemHealthProvider m_live;
};

long mainThreadSwitches()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// range(0): 1 while the refresh runs (a reading is visible), 0 while stopped (window hidden).
void BM_IdleWakes30s(benchmark::State &state)
{
    const bool refreshing = state.range(0) != 0;
    for (auto _ : state) {
        auto counting = std::make_unique<CountingProvider>();
        CountingProvider *provider = counting.get();
        SystemHealthService service(std::move(counting), true);
        if (refreshing)
            service.startRefreshing();
        const int readingsBefore = provider->readings;
        const long before = mainThreadSwitches();
        QEventLoop loop;
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit); // this wake is the loop's own, not the service's
        loop.exec();
        state.counters["wakes"] = static_cast<double>(mainThreadSwitches() - before);
        state.counters["readings"] = provider->readings - readingsBefore;
    }
}
BENCHMARK(BM_IdleWakes30s)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
