#include "sound/engine/SoundClock.h"

#include <QTest>

using namespace plenk;

namespace {

// Returns once the clock has run a call due `seconds` from now: calls due earlier had their turn.
void waitPast(SoundClock &clock, double seconds)
{
    bool reached = false;
    const auto marker = clock.callAfter(seconds, [&reached] { reached = true; });
    QTRY_VERIFY(reached);
}

} // namespace

class tst_SoundClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callsOnceWhenDue();
    void destroyedHandleCancels();
    void handleMayBeReplacedFromItsOwnCall();
};

void tst_SoundClock::callsOnceWhenDue()
{
    ContinuousSoundClock clock;
    const double start = clock.now();
    QVERIFY(start > 0);
    int calls = 0;
    double calledAt = 0;
    const auto handle = clock.callAfter(0.03, [&] {
        ++calls;
        calledAt = clock.now();
    });
    QTRY_COMPARE(calls, 1);
    QVERIFY(calledAt >= start + 0.03);
    waitPast(clock, 0.06);
    QCOMPARE(calls, 1);
}

void tst_SoundClock::destroyedHandleCancels()
{
    ContinuousSoundClock clock;
    int calls = 0;
    auto handle = clock.callAfter(0.02, [&] { ++calls; });
    handle.reset();
    auto immediate = clock.callAfter(0, [&] { ++calls; });
    immediate.reset();
    waitPast(clock, 0.08);
    QCOMPARE(calls, 0);
}

void tst_SoundClock::handleMayBeReplacedFromItsOwnCall()
{
    // The fade task schedules its next step from inside the current one, dropping the handle
    // whose call is running.
    ContinuousSoundClock clock;
    std::unique_ptr<ScheduledCall> pending;
    int steps = 0;
    std::function<void()> step = [&] {
        if (++steps < 4)
            pending = clock.callAfter(0.005, step);
        else
            pending.reset();
    };
    pending = clock.callAfter(0, step);
    QTRY_COMPARE(steps, 4);
    waitPast(clock, 0.03);
    QCOMPARE(steps, 4);
}

QTEST_GUILESS_MAIN(tst_SoundClock)
#include "tst_soundclock.moc"
