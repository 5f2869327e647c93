/*
 * Checks the texts of the home Today card and how showing, hiding or destroying it changes the
 * controller's visible surface count. Rig fills in-memory settings and a fake provider, then
 * builds the controller with its clock fixed at noon, so the results are predictable. Tests put a
 * card on that controller, change what it sees, and read labels back by object name through
 * textOf. The last test uses the card's button and compares a store before and after.
 */
#include "home/views/HomeCards.h"

#include "HomeInputs.h"
#include "app/StoreFixture.h"
#include "today/FakeTodayProvider.h"

#include "home/views/TodayVisibilityRefresh.h"
#include "ui/views/RetroButton.h"

#include <QApplication>
#include <QCborArray>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace plenk;
using namespace plenk::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime noon(QDate(2024, 3, 10), QTime(12, 0), QTimeZone::utc());

// Starts are one minute apart from 11:00 and each event lasts ten minutes: event 0 runs 11:00 to
// 11:10, event 149 starts at 13:29. Even the longest list used here stays within the fixed day.
QList<TodayEvent> events(int count)
{
    QList<TodayEvent> list;
    for (int i = 0; i < count; ++i) {
        const QDateTime start = noon.addSecs(-3600 + i * 60);
        list.append(
            {u"cal|e%1|0"_s.arg(i, 3, 10, QChar(u'0')), u"cal"_s, u"Event"_s, start, start.addSecs(600), false});
    }
    return list;
}

// A Today controller over the fake provider, a hand-held clock and sleep, and the card on it.
struct Rig {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    // Points at the provider handed to the controller, so a test can still steer it after
    // ownership has moved.
    FakeTodayProvider *provider = nullptr;
    FakeSleep sleep;
    std::unique_ptr<TodayController> today;
    QList<PlenkModule> navigated;

    explicit Rig(bool calendar = false, bool reminders = false)
    {
        // The chosen sources are stored whatever the flags say, so a default Rig has sources
        // selected but nothing connected.
        defaults->setValue(u"plenk.today.calendar.connected.v1"_s, calendar);
        defaults->setValue(u"plenk.today.calendar.sources.v1"_s, QCborArray {u"cal"_s});
        defaults->setValue(u"plenk.today.reminders.connected.v1"_s, reminders);
        defaults->setValue(u"plenk.today.reminders.sources.v1"_s, QCborArray {u"list"_s});
        auto fake = std::make_unique<FakeTodayProvider>();
        provider = fake.get();
        provider->sourceList = {{u"cal"_s, TodaySourceKind::calendar, u"Home"_s, u"Local"_s},
            {u"list"_s, TodaySourceKind::reminders, u"Tasks"_s, u"Local"_s}};
        provider->eventList = events(1);
        // Both fall before noon, at 11:59:00 and 11:59:30, which gives the two reminders due in
        // the summary.
        provider->reminderList = {{u"list|a"_s, u"list"_s, u"Post"_s, noon.addSecs(-60), true, false},
            {u"list|b"_s, u"list"_s, u"Call"_s, noon.addSecs(-30), true, false}};
        today = std::make_unique<TodayController>(
            *defaults, std::move(fake), sleep.function(), [] { return noon; },
            [] {
                return TodayCalendar {u"gregorian"_s, QTimeZone::utc()};
            });
    }
};

// A missing or hidden label gives an empty string too. Visibility is asked relative to the card,
// so this also works on a card that was never shown.
QString textOf(QWidget *card, const QString &name)
{
    auto *label = card->findChild<QLabel *>(name);
    return label && label->isVisibleTo(card) ? label->text() : QString();
}

} // namespace

class tst_HomeTodayCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void nothingConnected()
    {
        Rig rig;
        HomeTodayCard card(*rig.today, {});
        QCOMPARE(textOf(&card, u"home.today.summary"_s), u"Connect calendars and reminders in Today."_s);
        QVERIFY(textOf(&card, u"home.today.freshness"_s).isEmpty());
        // The empty text above could also mean a missing label; this needs the label to exist and
        // be hidden.
        QVERIFY(card.findChild<QLabel *>(u"home.today.freshness"_s)->isHidden());
        // The date of the shown day, in the user's locale.
        QVERIFY(card.findChildren<QLabel *>().size() >= 4);
        const auto labels = card.findChildren<QLabel *>();
        const QString weekday = QLocale().toString(noon.date(), u"dddd"_s);
        const QString date = QLocale().toString(noon.date(), u"MMMM d"_s);
        QVERIFY(std::ranges::any_of(labels, [&](QLabel *l) { return l->text() == weekday; }));
        QVERIFY(std::ranges::any_of(labels, [&](QLabel *l) { return l->text() == date; }));
    }

    void followsTheController()
    {
        Rig rig(true, false);
        auto card = std::make_unique<HomeTodayCard>(*rig.today, HomeNavigate {});
        card->resize(360, 320);
        card->show();
        QCOMPARE(rig.today->visibleSurfaceCount(), 1);
        QVERIFY(rig.provider->calls.isEmpty()); // inactive: nothing is read
        // Not read yet: the selected calendar is not among the (unread) sources.
        QCOMPARE(textOf(card.get(), u"home.today.freshness"_s), u"Open Today to review a connection."_s);

        // Answers are held back before the app becomes active, so the updating state lasts long
        // enough to be checked.
        rig.provider->hold = true;
        rig.today->setAppActive(true);
        QCOMPARE(textOf(card.get(), u"home.today.summary"_s),
            u"A connection needs a little attention. Open Today to review it."_s);
        QCOMPARE(textOf(card.get(), u"home.today.freshness"_s), u"Updating your day…"_s);
        while (rig.provider->releaseNext()) { }
        // The event ended at 11:10 but still counts at noon. Reminders are not connected here, so
        // the provider's two are left out.
        QCOMPARE(textOf(card.get(), u"home.today.summary"_s), u"1 event today"_s);
        const QString lastChecked = textOf(card.get(), u"home.today.freshness"_s);
        QCOMPARE(lastChecked, u"Last checked "_s + QLocale().toString(noon.time(), QLocale::ShortFormat) + u'.');

        card->hide();
        QCOMPARE(rig.today->visibleSurfaceCount(), 0);
        card->show();
        QCOMPARE(rig.today->visibleSurfaceCount(), 1);
        card.reset(); // destroyed while shown: no surface left
        QCOMPARE(rig.today->visibleSurfaceCount(), 0);
        // The app is still active at this point, so losing the last surface is what must stop the
        // cadence.
        QVERIFY(!rig.today->isCadenceRunning());
    }

    void truncatedWithReminders()
    {
        Rig rig(true, true);
        // The list is replaced before the app becomes active, so the first read already sees all
        // 150 events and the summary shows 100+ instead of the exact number.
        rig.provider->eventList = events(150);
        HomeTodayCard card(*rig.today, {});
        card.resize(360, 320);
        card.show();
        rig.today->setAppActive(true);
        QCOMPARE(textOf(&card, u"home.today.summary"_s), u"100+ events today · 2 reminders due"_s);
        QVERIFY(textOf(&card, u"home.today.freshness"_s).startsWith(u"Last checked "_s));
        if (const QByteArray folder = qgetenv("PLENK_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(card.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(u"home-today-card.png"_s)));
    }

    void openTodayChangesNothing_data() { addInputRows(); }
    void openTodayChangesNothing()
    {
        QFETCH(Input, input);
        StoreFixture fixture;
        PlenkStore &store = *fixture.store;
        store.select(PlenkModule::focus);
        const PlenkModule before = store.selection();
        // Taken after the switch to focus, so a cue from that switch is not counted as a change.
        const QStringList cues = fixture.cues();
        Rig rig;
        // The callback writes to the same store, so a selection changed through it would show in
        // the comparison below. The fixture is declared before the card and outlives it.
        HomeTodayCard card(*rig.today, [&store](PlenkModule target) { store.select(target); });
        card.show();
        auto *open = card.findChild<QAbstractButton *>(u"home.today"_s);
        QVERIFY(open);
        QCOMPARE(open->text(), u"Open Today  ↗"_s);
        QVERIFY(!open->accessibleName().isEmpty());
        open->setFocus();
        use(open, input);
        QCOMPARE(store.selection(), before);
        QCOMPARE(fixture.cues(), cues);
    }
};

QTEST_MAIN(tst_HomeTodayCard)
#include "tst_hometodaycard.moc"
