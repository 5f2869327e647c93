/*
 * Checks that the system module and the home card show what a health snapshot says, and that their
 * buttons answer to mouse, keyboard and accessibility presses. Rig joins real health and sound
 * services to a fake provider and a recording sound backend. Both fakes write into one list of
 * calls, so a test can compare the order of a cue and a reading. Module tests give the provider a
 * snapshot and then look up labels by object name. The card needs no rig, since it takes its
 * snapshot and its callback directly.
 */
#include "utilities/health/views/SystemHealthCard.h"
#include "utilities/health/views/SystemHealthTexts.h"
#include "utilities/health/views/SystemModule.h"

#include "FakeSystemHealthProvider.h"
#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "utilities/health/SystemHealthService.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QTest>

#include <functional>

using plenk::BatteryStatus;
using plenk::MemoryPressure;
using plenk::SystemHealthSnapshot;

namespace {

// Serves as a test data column, so it needs the metatype declaration that follows the anonymous
// namespace.
enum class Input { click, space, returnKey, accessibility };

// Presses a button the way `input` says.
void press(QAbstractButton *button, Input input)
{
    switch (input) {
    case Input::click:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Input::space:
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Input::returnKey:
        QTest::keyClick(button, Qt::Key_Return);
        break;
    case Input::accessibility:
        // The click may come only after this call has returned, so callers have to wait for its
        // effect with a QTRY macro.
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        break;
    }
}

void addInputRows()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("click") << Input::click;
    QTest::newRow("space") << Input::space;
    QTest::newRow("return") << Input::returnKey;
    QTest::newRow("accessibility press") << Input::accessibility;
}

// Tests copy this and change single fields. Several values sit on an edge: 0% is a real battery
// reading and not a missing one, and 60 seconds is the shortest uptime shown in minutes.
SystemHealthSnapshot fullSnapshot()
{
    SystemHealthSnapshot s;
    s.title = u"Everything’s ticking along nicely."_qs;
    s.detail = u"Your computer has a little room to breathe. Settle in."_qs;
    s.isLive = true;
    s.pressure = MemoryPressure::normal;
    s.storageAvailableBytes = 250'000'000'000;
    s.storageTotalBytes = 500'000'000'000;
    s.battery = BatteryStatus::reading(0, false, false);
    s.loadAverages = SystemHealthSnapshot::LoadAverages {1.5, 0.25, 2.0};
    s.processorCount = 8;
    s.uptime = 60.0;
    s.updatedAt = QDateTime(QDate(2024, 5, 1), QTime(14, 30));
    return s;
}

// Members are destroyed in reverse order, so the module goes before the services it was built on,
// and the list of calls outlives the fakes that were given its address. New members have to fit
// into that order.
struct Rig {
    std::unique_ptr<plenk::platform::UserDefaults> defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    RecordingSoundBackend *backend = nullptr;
    std::unique_ptr<plenk::SoundService> sound;
    FakeSystemHealthProvider *provider = nullptr;
    std::unique_ptr<plenk::SystemHealthService> health;
    std::unique_ptr<plenk::SystemModule> module;

    explicit Rig(const SystemHealthSnapshot &first = fullSnapshot())
    {
        auto recording = std::make_unique<RecordingSoundBackend>(&calls);
        // Taken before the move, because the sound service owns the backend afterwards. The
        // provider pointer below is kept in the same way and is valid as long as the health
        // service keeps its provider.
        backend = recording.get();
        sound = std::make_unique<plenk::SoundService>(*defaults, std::move(recording));
        auto fake = std::make_unique<FakeSystemHealthProvider>(&calls);
        provider = fake.get();
        // Tests compare labels straight after construction without a refresh, so the first
        // snapshot must be in place before the service and the module are built.
        provider->next = first;
        health = std::make_unique<plenk::SystemHealthService>(std::move(fake), false);
        module = std::make_unique<plenk::SystemModule>(*health, *sound);
        // Drops whatever construction recorded, so a test sees just the calls that its own actions
        // cause.
        calls.clear();
    }
    // A missing name, or a widget of another type under that name, ends the whole run through
    // qFatal. Callers can therefore use the result without a null check.
    template<typename T = QLabel> T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] QString text(const QString &name) const { return find(name)->text(); }
    // Sends the snapshot through the service instead of setting it on the module. Callers compare
    // labels right afterwards, so the module has to update before refresh returns.
    void show(const SystemHealthSnapshot &snapshot)
    {
        provider->next = snapshot;
        health->refresh();
    }
};

} // namespace

// The macro specialises a Qt template, so it stands at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Input)

class tst_SystemHealthViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected texts such as "2:30 PM" and "250.00 GB" depend on the locale and would otherwise
    // vary with the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void showsEveryReading();
    void unavailableReadings();
    void uptime_data();
    void uptime();
    void refreshCuesThenReadsOnce_data() { addInputRows(); }
    void refreshCuesThenReadsOnce();
    void mutedRefreshStillReads();
    void cardFollowsItsSnapshot();
    void cardOpensSystem_data() { addInputRows(); }
    void cardOpensSystem();
};

void tst_SystemHealthViews::showsEveryReading()
{
    Rig rig;
    QCOMPARE(rig.text(u"system.summary"_qs), u"Everything’s ticking along nicely."_qs);
    QCOMPARE(rig.find(u"system.summary"_qs)->accessibleName(), u"Computer status"_qs);
    QCOMPARE(rig.text(u"system.updatedAt"_qs), u"Updated 2:30 PM"_qs);
    QCOMPARE(rig.text(u"system.pressure"_qs), u"Comfortable"_qs);
    QCOMPARE(rig.text(u"system.pressure.description1"_qs),
        u"The system reports that memory is being managed comfortably."_qs);
    // Sizes use decimal units: 250,000,000,000 / 1,000,000,000 = 250.00. Binary units would give
    // 232.83.
    QCOMPARE(rig.text(u"system.storage"_qs), u"250.00 GB"_qs);
    QCOMPARE(rig.text(u"system.storage.description1"_qs),
        u"Available on your home volume, out of 500.00 GB. May include space the system can reclaim."_qs);
    QCOMPARE(rig.text(u"system.battery"_qs), u"0%"_qs);
    QCOMPARE(rig.text(u"system.battery.description1"_qs), u"Using battery power."_qs);

    QLabel *load = rig.find(u"system.load"_qs);
    QCOMPARE(load->text(), u"1.50"_qs);
    QCOMPARE(load->accessibleName(), u"Load averages"_qs);
    QCOMPARE(load->accessibleDescription(), u"1 minute: 1.50, 5 minutes: 0.25, 15 minutes: 2.00"_qs);
    QCOMPARE(rig.text(u"system.load.description1"_qs), u"1-minute average · 5 min: 0.25 · 15 min: 2.00"_qs);
    QCOMPARE(rig.text(u"system.load.description2"_qs), u"Work waiting or running across 8 logical processors."_qs);

    // A charging battery says so even while on power; the screen follows each new reading.
    SystemHealthSnapshot charging = fullSnapshot();
    charging.battery = BatteryStatus::reading(57, true, true);
    charging.pressure = MemoryPressure::critical;
    rig.show(charging);
    QCOMPARE(rig.text(u"system.battery"_qs), u"57%"_qs);
    QCOMPARE(rig.text(u"system.battery.description1"_qs), u"Charging, with a little energy on the way."_qs);
    QCOMPARE(rig.text(u"system.pressure"_qs), u"Working hard"_qs);
}

void tst_SystemHealthViews::unavailableReadings()
{
    // The fields left at their defaults are the missing readings. Time, pressure, load and uptime
    // must then show a waiting or unavailable text, not a zero.
    SystemHealthSnapshot s;
    s.title = u"A little check-in for your computer."_qs;
    s.storageAvailableBytes = 1'500'000'000;
    s.battery = BatteryStatus::noBattery();
    Rig rig(s);
    QCOMPARE(rig.text(u"system.updatedAt"_qs), u"Waiting for a reading"_qs);
    QCOMPARE(rig.find(u"system.updatedAt"_qs)->accessibleDescription(), u"Waiting for a reading"_qs);
    QCOMPARE(rig.text(u"system.storage"_qs), u"1.50 GB"_qs);
    // Free space is known here but the total is not, so the sentence must do without the "out of"
    // part.
    QCOMPARE(rig.text(u"system.storage.description1"_qs),
        u"Free space on your home volume. Some volumes may not report this reading."_qs);
    QCOMPARE(rig.text(u"system.battery"_qs), u"No battery"_qs);
    QCOMPARE(rig.text(u"system.battery.description1"_qs), u"This computer doesn’t report a built-in battery."_qs);
    QCOMPARE(rig.text(u"system.pressure"_qs), u"Unavailable"_qs);
    QLabel *load = rig.find(u"system.load"_qs);
    QCOMPARE(load->text(), u"Unavailable"_qs);
    QCOMPARE(load->accessibleDescription(), u"Unavailable"_qs);
    // The module is never shown in this test, so isVisible() would be false for any label.
    // isVisibleTo() tells whether this one was hidden on purpose.
    QVERIFY(!rig.find(u"system.load.description2"_qs)->isVisibleTo(rig.module.get()));
    QCOMPARE(rig.text(u"system.uptime"_qs), u"Unavailable"_qs);
}

// At most two units are shown and the rest is cut off, not rounded: 3 * 3600 + 12 * 60 + 59 =
// 11579 seconds gives "3h 12m", and 59.9 seconds is still less than a minute.
void tst_SystemHealthViews::uptime_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("59.9 s") << 59.9 << u"Less than a minute"_qs;
    QTest::newRow("60 s") << 60.0 << u"1m"_qs;
    QTest::newRow("an hour") << 3600.0 << u"1h"_qs;
    QTest::newRow("hours and minutes") << 3.0 * 3600 + 12 * 60 + 59 << u"3h 12m"_qs;
    QTest::newRow("days and hours") << 2.0 * 86400 + 5 * 3600 + 7 * 60 << u"2d 5h"_qs;
    // One day, no hours and five minutes: the zero hours are left out, and the minutes do not move
    // up into their place.
    QTest::newRow("a day and minutes") << 86400.0 + 300 << u"1d"_qs;
}

void tst_SystemHealthViews::uptime()
{
    QFETCH(double, seconds);
    QFETCH(QString, shown);
    SystemHealthSnapshot s = fullSnapshot();
    s.uptime = seconds;
    Rig rig(s);
    QCOMPARE(rig.text(u"system.uptime"_qs), shown);
}

void tst_SystemHealthViews::refreshCuesThenReadsOnce()
{
    QFETCH(Input, input);
    Rig rig;
    auto *refresh = rig.find<plenk::RetroButton>(u"system.refresh"_qs);
    QCOMPARE(refresh->accessibleName(), u"Refresh"_qs);
    rig.module->show();
    refresh->setFocus();
    SystemHealthSnapshot next = fullSnapshot();
    next.title = u"A little more storage space would help."_qs;
    // Set without a refresh, so the new title can appear only if the press itself causes a
    // reading.
    rig.provider->next = next;
    press(refresh, input);
    // The list is compared in order, so a reading taken before the cue would not match.
    QTRY_COMPARE(rig.calls,
        (QStringList {u"play(buttonPress)"_qs, u"health.reading"_qs})); // an assistive press clicks a moment later
    QCOMPARE(rig.text(u"system.summary"_qs), next.title);
}

void tst_SystemHealthViews::mutedRefreshStillReads()
{
    Rig rig;
    rig.sound->setMuted(true);
    // Cleared after muting, so anything that setMuted itself records stays out of the comparison.
    rig.calls.clear();
    rig.find<plenk::RetroButton>(u"system.refresh"_qs)->click();
    QCOMPARE(rig.calls, QStringList {u"health.reading"_qs});
    // A cue left out because of muting must not be reported as a playback problem.
    QVERIFY(!rig.sound->lastPlaybackIssue());
}

void tst_SystemHealthViews::cardFollowsItsSnapshot()
{
    SystemHealthSnapshot waiting;
    waiting.title = u"Waiting for a little check-in."_qs;
    waiting.detail = u"System readings aren’t available right now. Try refreshing in a moment."_qs;
    plenk::SystemHealthCard card(waiting, {});
    QCOMPARE(card.objectName(), u"home.systemHealth"_qs);
    QCOMPARE(card.title(), u"Your computer"_qs);
    auto *dot = card.findChild<plenk::SymbolView *>();
    QList<plenk::SymbolView *> symbols = card.findChildren<plenk::SymbolView *>();
    // Picks the dot out of the card's symbols by its name. The list is taken once but symbol() is
    // read at each call, so this relies on the card changing its views in place when the snapshot
    // changes.
    const auto liveDot = [&symbols] {
        for (plenk::SymbolView *view : symbols) {
            if (view->symbol().startsWith(u"circle"))
                return view;
        }
        return static_cast<plenk::SymbolView *>(nullptr);
    };
    QVERIFY(dot && liveDot());
    // The waiting snapshot never sets isLive, so the dot is hollow; fullSnapshot sets it, and the
    // dot must become filled.
    QCOMPARE(liveDot()->symbol(), u"circle"_qs);
    QCOMPARE(card.findChild<QLabel *>(u"home.systemHealth.title"_qs)->text(), waiting.title);
    QCOMPARE(card.findChild<QLabel *>(u"home.systemHealth.detail"_qs)->text(), waiting.detail);

    card.setSnapshot(fullSnapshot());
    QCOMPARE(liveDot()->symbol(), u"circle.fill"_qs);
    QCOMPARE(card.findChild<QLabel *>(u"home.systemHealth.title"_qs)->text(), fullSnapshot().title);
}

void tst_SystemHealthViews::cardOpensSystem()
{
    QFETCH(Input, input);
    int opened = 0;
    plenk::SystemHealthCard card(fullSnapshot(), [&opened] { ++opened; });
    auto *open = card.findChild<plenk::RetroButton *>(u"home.system"_qs);
    QVERIFY(open);
    // The arrow belongs to the visible text alone; the accessible name leaves it out.
    QCOMPARE(open->text(), u"Open System  ↗"_qs);
    QCOMPARE(open->accessibleName(), u"Open System"_qs);
    card.show();
    open->setFocus();
    press(open, input);
    QTRY_COMPARE(opened, 1);
}

QTEST_MAIN(tst_SystemHealthViews)
#include "tst_systemhealthviews.moc"
