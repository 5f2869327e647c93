// A drag of the overall volume slider: 100 steps, each one a settings write and a volume change,
// then the release cue. The target is under 20 ms on the GUI thread for the whole drag. Arg 0
// writes with synchronous=FULL (the old setting), 1 with synchronous=NORMAL.

#include "platform/UserDefaults.h"
#include "sound/SilentSoundBackend.h"
#include "sound/SoundService.h"
#include "sound/views/OverallVolumeSlider.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void BM_VolumeSliderDrag(benchmark::State &state)
{
    // Under the user's data folder rather than /tmp, which may be memory-backed.
    const QString base = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath());
    QDir().mkpath(base);
    QTemporaryDir dir(base + u"/bench-XXXXXX");
    const auto durability = state.range(0) == 0 ? plenk::platform::UserDefaults::Durability::powerLossSafe
                                                : plenk::platform::UserDefaults::Durability::crashSafe;
    auto defaults = plenk::platform::UserDefaults::open(dir.filePath(QStringLiteral("defaults.sqlite3")), durability);
    plenk::SoundService sound(*defaults, std::make_unique<plenk::SilentSoundBackend>());
    plenk::OverallVolumeSlider slider(sound);
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = threadCpuMs();
        slider.setSliderDown(true);
        for (int step = 1; step <= 100; ++step)
            slider.setValue(step * 5 + (state.iterations() % 2) * 3); // a new value every step and every drag
        slider.setSliderDown(false);
        cpu += threadCpuMs() - cpuStart;
    }
    state.counters["gui_cpu_ms"] = cpu / double(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "before: synchronous=FULL" : "after: synchronous=NORMAL");
}
BENCHMARK(BM_VolumeSliderDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
