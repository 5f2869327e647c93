/*
 * Checks the clock that adds up running time, the policy that decides whether the scene animates
 * and the mascot wanders, and the two stored preferences. Clock rows are built by after(), which
 * replays starts and stops at made-up times, so nothing here depends on real time. The preference
 * tests write to a database file in a temporary folder, destroy the store and open the file again
 * to see what was really saved.
 */
#include "platform/UserDefaults.h"
#include "space/LivingSpaceClock.h"
#include "space/LivingSpacePreferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using plenk::LivingSpaceClock;
using plenk::LivingSpacePolicy;
using plenk::LivingSpacePreferences;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Adding this to itself gives infinity, which is what the overflow rows rely on.
constexpr double greatest = std::numeric_limits<double>::max();

// A clock after a list of (running, now) steps.
LivingSpaceClock after(std::initializer_list<std::pair<bool, double>> steps)
{
    LivingSpaceClock clock;
    for (const auto &[running, now] : steps)
        clock.setRunning(running, now);
    return clock;
}
} // namespace

// Table columns travel as metatypes, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(plenk::LivingSpaceClock)

class tst_LivingSpace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clock_data();
    void clock();
    void policy();
    void preferencesRead_data();
    void preferencesRead();
    void preferencesWriteOnlyOnChange();
};

void tst_LivingSpace::clock_data()
{
    QTest::addColumn<LivingSpaceClock>("clock");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("running");

    QTest::newRow("new clock") << LivingSpaceClock {} << 50.0 << 0.0 << false;
    // The run from 10 to 16 banked 6 s. A stopped clock returns that sum whatever the time is.
    QTest::newRow("stopped ignores now") << after({{true, 10}, {false, 16}}) << 1e9 << 6.0 << false;
    // The second start must not move the anchor: 25 - 10 = 15, where a new anchor at 20 would give
    // 5.
    QTest::newRow("started again keeps anchor 10") << after({{true, 10}, {true, 20}}) << 25.0 << 15.0 << true;
    // The first run gives 6 s and the second 103 - 100 = 3 s. The pause from 16 to 100 is not
    // counted.
    QTest::newRow("10 to 16 then 100, read at 103")
        << after({{true, 10}, {false, 16}, {true, 100}}) << 103.0 << 9.0 << true;
    // The clock is anchored at 100 and read at 50. The difference of -50 must not eat into the 6 s
    // already banked.
    QTest::newRow("uptime below anchor adds nothing")
        << after({{true, 10}, {false, 16}, {true, 100}}) << 50.0 << 6.0 << true;
    // The anchor becomes 0 and not -5, so a reading at 3 gives 3 s instead of 8.
    QTest::newRow("negative start counts as 0") << after({{true, -5}}) << 3.0 << 3.0 << true;
    QTest::newRow("negative now counts as 0") << after({{true, 0}}) << -7.0 << 0.0 << true;
    QTest::newRow("not finite now reads accumulated")
        << after({{true, 10}, {false, 16}, {true, 20}}) << notANumber << 6.0 << true;
    QTest::newRow("not finite start is ignored") << after({{true, notANumber}}) << 30.0 << 0.0 << false;
    QTest::newRow("infinite start is ignored") << after({{true, inf}}) << 30.0 << 0.0 << false;
    // The stop itself still takes effect: the clock no longer runs, but the open stretch from 10
    // is dropped because its length is unknown.
    QTest::newRow("not finite stop adds nothing") << after({{true, 10}, {false, notANumber}}) << 30.0 << 0.0 << false;
    // One greatest double is banked and another is still running. Their sum would be infinite, so
    // the reading is held at the greatest finite value.
    QTest::newRow("overflow is the greatest double")
        << after({{true, 0}, {false, greatest}, {true, 0}}) << greatest << greatest << true;
    // The same limit applies when a stop banks the second stretch. The reading time of 0 plays no
    // part, as the clock is stopped.
    QTest::newRow("overflowing stop") << after({{true, 0}, {false, greatest}, {true, 0}, {false, greatest}}) << 0.0
                                      << greatest << false;
}

void tst_LivingSpace::clock()
{
    QFETCH(LivingSpaceClock, clock);
    QFETCH(double, now);
    QFETCH(double, elapsed);
    QFETCH(bool, running);
    QCOMPARE(clock.elapsed(now), elapsed);
    QCOMPARE(clock.isRunning(), running);
}

void tst_LivingSpace::policy()
{
    // The flags not named here keep their defaults, and the two checks below show that those
    // defaults do not hold the scene back.
    const LivingSpacePolicy animating {.visible = true, .isActive = true, .wanderEnabled = true};
    QVERIFY(animating.isAnimating());
    QVERIFY(animating.isWandering());
    // Loops over pointers to members. Each round changes a fresh copy, so one flag is tested at a
    // time. These flags stop the walk but leave the scene animating.
    for (bool LivingSpacePolicy::*stopsWandering : {&LivingSpacePolicy::isFocusing, &LivingSpacePolicy::isGreeting}) {
        LivingSpacePolicy policy = animating;
        policy.*stopsWandering = true;
        QVERIFY(policy.isAnimating());
        QVERIFY(!policy.isWandering());
    }
    LivingSpacePolicy noWander = animating;
    noWander.wanderEnabled = false;
    QVERIFY(noWander.isAnimating() && !noWander.isWandering());
    // Either of these stops everything, because wandering must not go on in a scene that does not
    // animate.
    for (bool LivingSpacePolicy::*flag : {&LivingSpacePolicy::reduceMotion, &LivingSpacePolicy::isPaused}) {
        LivingSpacePolicy policy = animating;
        policy.*flag = true;
        QVERIFY(!policy.isAnimating() && !policy.isWandering());
    }
    LivingSpacePolicy hidden = animating;
    hidden.visible = false;
    QVERIFY(!hidden.isAnimating() && !hidden.isWandering());
    QVERIFY(hidden != animating);
}

void tst_LivingSpace::preferencesRead_data()
{
    QTest::addColumn<QCborValue>("paused");
    QTest::addColumn<QCborValue>("wandering");
    QTest::addColumn<bool>("expectedPaused");
    QTest::addColumn<bool>("expectedWandering");
    // With no usable value the scene is not paused and wandering is on.
    QTest::newRow("empty") << QCborValue() << QCborValue() << false << true;
    QTest::newRow("stored booleans") << QCborValue(true) << QCborValue(false) << true << false;
    QTest::newRow("string true is not a boolean")
        << QCborValue(QStringLiteral("true")) << QCborValue(QStringLiteral("false")) << false << true;
    // In this row and the one above, a conversion to bool would give the opposite of both expected
    // defaults, so a lenient reader would fail.
    QTest::newRow("numbers are not booleans") << QCborValue(1) << QCborValue(0) << false << true;
}

void tst_LivingSpace::preferencesRead()
{
    QFETCH(QCborValue, paused);
    QFETCH(QCborValue, wandering);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    {
        // This store is destroyed at the end of the block, so the values read below come from the
        // file and not from this object's memory.
        auto defaults = plenk::platform::UserDefaults::open(path);
        defaults->setValue(LivingSpacePreferences::pausedKey, paused);
        defaults->setValue(LivingSpacePreferences::wanderingKey, wandering);
    }
    auto defaults = plenk::platform::UserDefaults::open(path);
    LivingSpacePreferences preferences(*defaults);
    QTEST(preferences.isPaused(), "expectedPaused");
    QTEST(preferences.wanderingEnabled(), "expectedWandering");
    // Reading writes nothing back, not even the defaults.
    QCOMPARE(defaults->value(LivingSpacePreferences::pausedKey), paused);
    QCOMPARE(defaults->value(LivingSpacePreferences::wanderingKey), wandering);
}

void tst_LivingSpace::preferencesWriteOnlyOnChange()
{
    // Declared before the store, so the folder is removed only after the store is destroyed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    auto defaults = plenk::platform::UserDefaults::open(path);
    LivingSpacePreferences preferences(*defaults);
    QSignalSpy paused(&preferences, &LivingSpacePreferences::isPausedChanged);
    QSignalSpy wandering(&preferences, &LivingSpacePreferences::wanderingEnabledChanged);

    // Both calls set what is already the default. They must neither signal nor store a key, so an
    // untouched setting stays absent from the file.
    preferences.setPaused(false);
    preferences.setWanderingEnabled(true);
    QCOMPARE(paused.count(), 0);
    QCOMPARE(wandering.count(), 0);
    QVERIFY(!defaults->contains(LivingSpacePreferences::pausedKey));
    QVERIFY(!defaults->contains(LivingSpacePreferences::wanderingKey));

    preferences.setProperty("isPaused", true); // through the observed property, as views do
    preferences.setWanderingEnabled(false);
    QCOMPARE(paused.count(), 1);
    QCOMPARE(wandering.count(), 1);
    // Lets go of the file before it is opened again. `preferences` was built on this store and
    // must not be used from here on.
    defaults.reset();
    auto reopened = plenk::platform::UserDefaults::open(path);
    QCOMPARE(reopened->boolValue(LivingSpacePreferences::pausedKey), true);
    QCOMPARE(reopened->boolValue(LivingSpacePreferences::wanderingKey), false);
}

// A core application is enough, as no window is made.
QTEST_GUILESS_MAIN(tst_LivingSpace)
#include "tst_livingspace.moc"
