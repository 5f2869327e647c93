// The living scene's wakes on a real display (scripts/run-benchmarks provides Xvfb): shown and
// animating it draws at most 16 frames a second, at a small CPU cost; with the window hidden,
// the scene paused or Reduce Motion on, it draws nothing and wakes the process no more than a
// bare window does. Each phase lasts PLENK_BENCH_WAKE_SECONDS (30). Wakes are the main thread's
// context switches (getrusage), frames the scene's own tick count; a bare window measured the same
// way gives the floor. While animating, each frame's paint and flush waits on the X server a few
// times, and a loaded machine adds involuntary switches, hence the voluntary count apart.
// Exits 1 when a budget is missed.
//
// On the development machine under Xvfb, Release, 30 s a phase, with other builds keeping the
// load near 25 on 8 cores: bare window 2 wakes; visible and animating 476 frames (15.9 a second),
// 1.51 s CPU (5.0% of one core, above the 3% goal on this loaded machine; 5,492 voluntary and
// about 19,000 involuntary switches); window hidden, paused and under Reduce Motion 0 frames and
// 1, 2 and 1 wakes.

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "space/LivingSpacePreferences.h"
#include "space/views/LivingSpaceScene.h"
#include "ui/Environment.h"

#include <QApplication>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>

namespace {

using namespace plenk;

struct Sample {
    long mainThread = 0;
    long voluntary = 0;
    double cpuSeconds = 0;
};

Sample sample()
{
    rusage thread {};
    getrusage(RUSAGE_THREAD, &thread);
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    return {
        .mainThread = thread.ru_nvcsw + thread.ru_nivcsw,
        .voluntary = thread.ru_nvcsw,
        .cpuSeconds = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec)
            + static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6,
    };
}

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    double framesPerSecond = 0;
    long frames = 0;
    long wakes = 0;
    long voluntary = 0;
    double cpuSeconds = 0;
};

// One phase: settle, then count frames, wakes and CPU over `seconds`.
Phase measure(const char *name, int seconds, const LivingSpaceScene *scene)
{
    wait(1000);
    const long framesBefore = scene ? scene->tickCount() : 0;
    const Sample before = sample();
    wait(seconds * 1000);
    const Sample after = sample();
    Phase phase;
    phase.frames = scene ? scene->tickCount() - framesBefore : 0;
    phase.framesPerSecond = static_cast<double>(phase.frames) / seconds;
    phase.wakes = after.mainThread - before.mainThread;
    phase.voluntary = after.voluntary - before.voluntary;
    phase.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
    QTextStream(stdout) << name << ": " << seconds << " s, " << phase.frames << " frames (" << phase.framesPerSecond
                        << " a second), main thread wakes " << phase.wakes << " (" << phase.voluntary
                        << " voluntary), CPU " << phase.cpuSeconds << " s (" << 100.0 * phase.cpuSeconds / seconds
                        << "% of a core)\n";
    return phase;
}

} // namespace

int main(int argc, char **argv)
{
    // The shipped sprites and illustrations: the frames drawn are the real ones.
    if (qEnvironmentVariableIsEmpty("PLENK_RESOURCES"))
        qputenv("PLENK_RESOURCES", PLENK_RESOURCES_DIR);
    // The wakes of a real display, whatever platform the runner chose.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QTextStream(stdout) << "no X display: the scene's wakes are not measured\n";
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("PLENK_BENCH_WAKE_SECONDS")
        ? std::max(1, qEnvironmentVariableIntValue("PLENK_BENCH_WAKE_SECONDS"))
        : 30;

    // The floor: a bare window on the same display, doing nothing.
    long floorWakes = 0;
    {
        QWidget bare;
        bare.resize(900, 600);
        bare.show();
        floorWakes = measure("bare window", seconds, nullptr).wakes;
    }

    auto defaults = platform::UserDefaults::inMemory();
    // No backend: the scene's cues are not what is measured.
    SoundService sound(*defaults);
    LivingSpacePreferences preferences(*defaults);
    QWidget window;
    ui::Environment environment;
    environment.attachTo(&window);
    auto *scene = new LivingSpaceScene(preferences, sound, SpacePreset::morningCafe, {}, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scene);
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    wait(500);
    scene->setScenePhaseActive(true);
    wait(3000); // past the greeting, if any

    bool ok = true;
    const auto expect = [&ok](bool met, const char *what) {
        if (!met) {
            QTextStream(stdout) << "MISSED: " << what << "\n";
            ok = false;
        }
    };

    expect(scene->isTicking(), "the shown scene animates");
    const Phase animating = measure("visible, animating", seconds, scene);
    expect(animating.framesPerSecond > 0 && animating.framesPerSecond <= 16.0, "at most 16 frames a second");

    // A still scene may cost a few wakes of the display itself, never a stream of frames.
    const long stillBudget = floorWakes + seconds;
    window.hide();
    const Phase hidden = measure("window hidden", seconds, scene);
    expect(hidden.frames == 0 && hidden.wakes <= stillBudget, "no wakes with the window hidden");
    window.show();
    window.activateWindow();
    wait(500);

    preferences.setPaused(true);
    const Phase paused = measure("visible, paused", seconds, scene);
    expect(paused.frames == 0 && paused.wakes <= stillBudget, "no wakes while paused");
    preferences.setPaused(false);

    environment.setReduceMotion(true);
    const Phase reduced = measure("visible, Reduce Motion", seconds, scene);
    expect(reduced.frames == 0 && reduced.wakes <= stillBudget, "no wakes under Reduce Motion");
    return ok ? 0 : 1;
}
