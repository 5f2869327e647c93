// Counts how often the process wakes while the Focus screen shows a running countdown (with
// and without a text cursor blinking in the intention field), while the ticker runs with
// nothing painted, and while the screen is hidden: focus-idle-wakes [seconds per phase, default 30]. It runs the real
// session on the boot-time clock and timers, behind the real store, with the screen on a real
// display (under Xvfb with QT_QPA_PLATFORM=xcb). Context switches of the main thread (and of
// the whole process) are read with getrusage and /proc before and after each phase.

#include "focus/views/FocusModule.h"

#include "app/DeferredServices.h"
#include "app/PlenkStore.h"
#include "focus/FocusClock.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusPreferences.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "platform/UserDefaults.h"
#include "settings/WelcomeState.h"
#include "sound/RecordingSoundBackend.h"
#include "sound/SoundService.h"
#include "ui/views/PlenkBackground.h"
#include "utilities/FakeKeepAwakeProvider.h"
#include "utilities/KeepAwakeProvider.h"
#include "utilities/KeepAwakeSession.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

namespace {

using namespace plenk;

struct Counts {
    long mainThread = 0;
    long mainThreadVoluntary = 0;
    long process = 0;
    double cpuSeconds = 0;
};

long switchesIn(const QString &statusPath)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long total = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

Counts sample()
{
    Counts counts;
    rusage thread {};
    getrusage(RUSAGE_THREAD, &thread);
    counts.mainThread = thread.ru_nvcsw + thread.ru_nivcsw;
    counts.mainThreadVoluntary = thread.ru_nvcsw;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        counts.process += switchesIn(tasks.filePath(task + QStringLiteral("/status")));
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    counts.cpuSeconds = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec)
        + static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    return counts;
}

// The floor: a ring and a clock of the Focus screen's size, redrawn by a plain one-second timer in
// a bare window. What it costs is what any X11 client pays to show a second-by-second clock.
class FloorClock final : public QWidget {
public:
    FloorClock()
    {
        resize(860, 900);
        m_timer.setInterval(1000);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_seconds;
            update(QRect(300, 300, 260, 260));
        });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x2a, 0x37, 0x43));
        painter.setPen(QPen(Qt::white, 12));
        painter.drawArc(QRect(310, 310, 240, 240), 90 * 16, -16 * (m_seconds % 360));
        painter.drawText(QRect(300, 300, 260, 260), Qt::AlignCenter, QString::number(1500 - m_seconds));
    }

private:
    QTimer m_timer;
    int m_seconds = 0;
};

void wait(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

void report(const char *phase, const Counts &before, const Counts &after, int seconds, int ticks)
{
    QTextStream(stdout) << phase << ": " << seconds << " s, main thread " << (after.mainThread - before.mainThread)
                        << " context switches (" << (after.mainThreadVoluntary - before.mainThreadVoluntary)
                        << " voluntary), whole process " << (after.process - before.process) << ", clock redraws "
                        << ticks << ", CPU " << (after.cpuSeconds - before.cpuSeconds) << " s\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;

    {
        FloorClock floor;
        floor.show();
        wait(2);
        const Counts before = sample();
        wait(seconds);
        report("floor, a bare window redrawing a ring and a clock each second", before, sample(), seconds, seconds);
    }

    auto defaults = platform::UserDefaults::inMemory();
    std::vector<std::shared_ptr<ManualPreviewClock::Wait>> previewWaits;
    QStringList soundCalls;
    auto sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&soundCalls), 6.0,
        std::make_unique<ManualPreviewClock>(&previewWaits));
    auto preferences = std::make_unique<FocusPreferences>(*defaults);
    static const SystemFocusClock clock;
    // No storage: the screen's wakes are measured, not the minute's checkpoint.
    auto session = std::make_unique<FocusSession>(
        1500.0, FocusSession::sampleSystemClock(clock), nullptr, [](const FocusNotificationIntent &) {},
        [](FocusCue) {});
    FocusSession &focus = *session;
    defaults->setValue(QStringLiteral("plenk.welcome.completed.v1"), true);
    auto welcome = std::make_unique<WelcomeState>(*defaults);
    PlenkStore store(PlenkStore::Services {
        .defaults = std::move(defaults),
        .sound = std::move(sound),
        .focus = std::move(session),
        .focusPreferences = std::move(preferences),
        .focusNotifications = nullptr,
        .welcome = std::move(welcome),
        .coffee = std::make_unique<KeepAwakeSession>(
            KeepAwakeDuration::thirtyMinutes, std::make_unique<plenk::test::FakeKeepAwakeProvider>(),
            [] { return std::optional(0.0); }, [](KeepAwakeSound) {}),
        .makeDeferredServices = {},
    });

    PlenkBackground window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new FocusModule(
        store.focus(), store.focusPreferences(), store.focusNotifications(), store.focusSettings(), &window));
    window.resize(860, 900);
    window.show();

    int ticks = 0;
    QObject::connect(&focus, &FocusSession::remainingChanged, &window, [&ticks] { ++ticks; });
    store.setAppIsActive(true);
    store.setDashboardVisible(true);
    focus.start();
    wait(2); // the start's transitions settle

    // Keyboard focus away from the intention field: its blinking cursor wakes twice a second.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    ticks = 0;
    Counts before = sample();
    wait(seconds);
    report("visible, running", before, sample(), seconds, ticks);

    window.findChild<QWidget *>(QStringLiteral("focus.intention"))->setFocus();
    ticks = 0;
    before = sample();
    wait(seconds);
    report("visible, running, typing in the intention field", before, sample(), seconds, ticks);

    // The same ticks with nothing painted: what the painting adds to each wake.
    window.hide();
    wait(2);
    ticks = 0;
    before = sample();
    wait(seconds);
    report("window hidden, display gate still open", before, sample(), seconds, ticks);

    store.setDashboardVisible(false);
    wait(2);
    ticks = 0;
    before = sample();
    wait(seconds);
    report("hidden, running", before, sample(), seconds, ticks);
    return 0;
}
