/*
 * Drives the notification switch, status line, error line and retry button of a
 * FocusNotificationControls against a store and a fake notification provider. A test first sets up
 * the fixture or the provider, then acts through a widget, the store or the notifications object,
 * and reads the result back from the widgets. Widgets are looked up by object name, a prefix plus
 * a fixed suffix, so the same control can stand on two screens. What waits on the provider is
 * checked with the QTRY_ macros, which keep the event loop running; a plain QCOMPARE or QVERIFY
 * means the view has to be right at once.
 */
#include "focus/views/FocusNotificationControls.h"

#include "FocusViewsFixture.h"

#include "focus/FocusPreferences.h"
#include "ui/Environment.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace plenk;
using namespace focus_views;
using namespace Qt::StringLiterals;

namespace {

using Authorization = FocusNotificationAuthorization;
using Op = plenk::test::FakeFocusNotificationProvider::Op;

QString status(const QWidget &view, const QString &prefix = u"focus"_s)
{
    // The label has to exist under this name, because the result of the lookup is used directly.
    return find<QLabel>(view, prefix + u".notificationStatus"_s)->text();
}

// An earlier alert of ours that removal cannot clear: the launch pass reports it.
QString leaveStuckAlert(StoreFixture &fixture)
{
    // Both UUIDs are new, so the identifier cannot match a session or alert that the fixture
    // already knows.
    const QString stale = FocusNotificationIdentity {QUuid::createUuid(), QUuid::createUuid()}.identifier();
    fixture.provider->pending = {stale};
    // Being in both lists is what makes the error: the alert is found as pending, and asking for
    // its removal leaves it there.
    fixture.provider->stuck = {stale};
    // The error may show up only after this returns, so callers wait for it with a QTRY_ macro.
    fixture.notifications->reconcileLaunch(std::nullopt);
    return stale;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class tst_FocusNotificationControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusFollowsTheSwitchAndPermission_data();
    void statusFollowsTheSwitchAndPermission();
    void statusWithoutNotifications();
    void statusWhileThePromptIsOpen();
    void switchGoesThroughTheStore();
    void errorAndRetry();
    void prefixNamesEveryIdentifier_data();
    void prefixNamesEveryIdentifier();
};

void tst_FocusNotificationControls::statusFollowsTheSwitchAndPermission_data()
{
    // Every row must stream its values in the order of these columns, and QFETCH must use the same
    // names and types.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Authorization>("authorization");
    QTest::addColumn<bool>("keepsRunning");
    QTest::addColumn<QString>("sentence");
    const QString optional = u"Optional and silent. Your completed session also stays visible on this screen."_s;
    const QString active = u"A silent notification follows system notification settings. Closing the window quits "
                           u"Plenk, which cancels it."_s;
    // While the switch is off the permission does not matter: authorized and denied give the same
    // sentence. Only the tray flag changes it.
    QTest::newRow("off, authorized") << false << Authorization::authorized << false << optional;
    QTest::newRow("off, denied") << false << Authorization::denied << false << optional;
    QTest::newRow("off, tray icon") << false << Authorization::authorized << true
                                    << u"Optional and silent. Your completed session also stays visible in the tray."_s;
    // Provisional permission reads the same as full permission.
    QTest::newRow("on, authorized") << true << Authorization::authorized << false << active;
    QTest::newRow("on, provisional") << true << Authorization::provisional << false << active;
    QTest::newRow("on, authorized, tray icon")
        << true << Authorization::authorized << true
        << u"A silent notification follows system notification settings. Closing the dashboard keeps it active; "
           u"Quit cancels it."_s;
    QTest::newRow("on, denied") << true << Authorization::denied << false
                                << u"Notifications are blocked in system settings. Focus and its completed indicator "
                                   u"still work."_s;
    // With the switch on and no request running, notDetermined is taken to mean that no service
    // answered. The same value during an open request gives the prompt sentence instead, see
    // statusWhileThePromptIsOpen().
    QTest::newRow("on, no notification service")
        << true << Authorization::notDetermined << false
        << u"No notification service is running, so Plenk cannot show notifications. Focus and its completed "
           u"indicator still work. Turn this off and on to look again once one runs."_s;
}

void tst_FocusNotificationControls::statusFollowsTheSwitchAndPermission()
{
    QFETCH(bool, enabled);
    QFETCH(Authorization, authorization);
    QFETCH(bool, keepsRunning);
    QFETCH(QString, sentence);

    // The preference is stored before the store is built, so the switch starts in the wanted state
    // without a click.
    StoreFixture fixture({{FocusPreferences::notificationsEnabledKey, enabled}});
    QWidget window;
    // The window owns the environment. The controls are also its child but live on the stack;
    // declared after the window, they are destroyed first and leave its child list before it
    // deletes its children.
    auto *environment = new ui::Environment(&window);
    // The controls are handed only the store, the prefix and the window, so the tray flag has to
    // reach them through the window.
    environment->attachTo(&window);
    FocusNotificationControls controls(*fixture.store, u"focus"_s, &window);
    // The system's answer arrives after the view is built: the sentence follows it.
    fixture.provider->status = authorization;
    fixture.notifications->refreshAuthorization();
    // Without this wait the sentence could be read while the old permission still holds.
    QTRY_COMPARE(fixture.notifications->authorization(), authorization);
    // So does the window's tray flag.
    environment->setKeepsRunningWhenClosed(keepsRunning);
    QCOMPARE(status(controls), sentence);
    // A denied permission does not flip the switch back: it keeps showing what the user chose.
    QCOMPARE(find<QCheckBox>(controls, u"focus.notifications"_s)->isChecked(), enabled);
}

void tst_FocusNotificationControls::statusWithoutNotifications()
{
    // The stored preference is on, which shows that a missing notification service object outranks
    // it.
    StoreFixture fixture({{FocusPreferences::notificationsEnabledKey, true}}, true, /*withNotifications=*/false);
    FocusNotificationControls controls(*fixture.store, u"focus"_s);
    QCOMPARE(status(controls), u"Notifications are unavailable in this session."_s);
    // This state is told by the status line alone; there is nothing a retry could mend, so neither
    // error row appears.
    QVERIFY(!shows(controls, u"focus.notificationError"_s));
    QVERIFY(!shows(controls, u"focus.notificationRetry"_s));
}

void tst_FocusNotificationControls::statusWhileThePromptIsOpen()
{
    StoreFixture fixture;
    fixture.provider->status = Authorization::notDetermined;
    // The hold must be in place before the click, or the request could finish before the prompt
    // sentence is read.
    fixture.provider->held = {Op::requestAlertAuthorization};
    FocusNotificationControls controls(*fixture.store, u"focus"_s);

    find<QCheckBox>(controls, u"focus.notifications"_s)->click();
    // Waits until the request has reached the provider and is stuck there, which stands for the
    // open system prompt.
    QTRY_COMPARE(fixture.provider->heldCount(), 1);
    QCOMPARE(status(controls), u"Choose whether to allow notifications in the system prompt."_s);

    fixture.provider->releaseAll();
    QTRY_VERIFY(!fixture.notifications->isRequestingAuthorization());
    // The released request counts as granted, so the sentence is now the one of the "on,
    // authorized" row.
    QCOMPARE(status(controls),
        u"A silent notification follows system notification settings. Closing the window quits Plenk, which "
        u"cancels it."_s);
}

void tst_FocusNotificationControls::switchGoesThroughTheStore()
{
    StoreFixture fixture;
    FocusNotificationControls controls(*fixture.store, u"focus"_s);
    auto *box = find<QCheckBox>(controls, u"focus.notifications"_s);
    QVERIFY(!box->isChecked());
    // Drops what was logged while building, so that the cues below come from the click alone.
    fixture.log.clear();

    box->click();
    // One click has to arrive in three places: the store's preferences, the notifications object
    // and the saved defaults. It also plays exactly one cue.
    QVERIFY(fixture.store->focusPreferences().notificationsEnabled());
    QVERIFY(fixture.notifications->isEnabled());
    QCOMPARE(fixture.defaults->boolValue(FocusPreferences::notificationsEnabledKey), std::optional(true));
    QCOMPARE(fixture.cues(), QStringList {u"toggle"_s});

    fixture.store->setFocusNotificationsEnabled(false); // from the other screen
    // The box follows the store even when the change did not come from its own click.
    QVERIFY(!box->isChecked());
}

void tst_FocusNotificationControls::errorAndRetry()
{
    StoreFixture fixture;
    FocusNotificationControls controls(*fixture.store, u"focus"_s);
    QVERIFY(!shows(controls, u"focus.notificationError"_s));
    QVERIFY(!shows(controls, u"focus.notificationRetry"_s));

    const QString stale = leaveStuckAlert(fixture);
    QTRY_VERIFY(shows(controls, u"focus.notificationError"_s));
    QCOMPARE(find<QLabel>(controls, u"focus.notificationError"_s)->text(),
        u"An earlier focus alert could not be cleared yet. Please try again before quitting Plenk."_s);
    QVERIFY(shows(controls, u"focus.notificationRetry"_s));

    // Once the alert can go, the retry runs the launch pass again and then re-reads the permission.
    fixture.provider->stuck.clear();
    // Both lists are cleared before the click: a stuck alert would bring the error back, and older
    // calls would count towards the two expected below.
    fixture.provider->calls.clear();
    find<QPushButton>(controls, u"focus.notificationRetry"_s)->click();
    QTRY_VERIFY(!shows(controls, u"focus.notificationError"_s));
    QVERIFY(!shows(controls, u"focus.notificationRetry"_s));
    QVERIFY(!fixture.provider->pending.contains(stale));
    QTRY_VERIFY(fixture.provider->callsOf(Op::authorization).size() >= 2); // the launch pass's and the refresh's
}

void tst_FocusNotificationControls::prefixNamesEveryIdentifier_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("other");
    QTest::newRow("Focus screen") << u"focus"_s << u"settings"_s;
    QTest::newRow("Settings") << u"settings"_s << u"focus"_s;
}

void tst_FocusNotificationControls::prefixNamesEveryIdentifier()
{
    QFETCH(QString, prefix);
    QFETCH(QString, other);

    StoreFixture fixture;
    FocusNotificationControls controls(*fixture.store, prefix);
    // The error label and the retry button are shown only while there is an error to report.
    leaveStuckAlert(fixture); // so that the error rows exist on screen too
    QTRY_VERIFY(fixture.notifications->errorMessage().has_value());

    for (const QString &suffix :
        {u".notifications"_s, u".notificationStatus"_s, u".notificationError"_s, u".notificationRetry"_s})
        QVERIFY2(shows(controls, prefix + suffix), qPrintable(prefix + suffix));
    // findChildren() searches the whole tree, so nested widgets are checked as well. Unnamed ones
    // pass, since an empty name does not start with the other prefix.
    const QList<QWidget *> widgets = controls.findChildren<QWidget *>();
    for (const QWidget *widget : widgets)
        QVERIFY2(!widget->objectName().startsWith(other), qPrintable(widget->objectName()));
}

// QTEST_MAIN creates the QApplication that widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_FocusNotificationControls)
#include "tst_focusnotificationcontrols.moc"
