#include "StoreFixture.h"

#include "app/DeferredServices.h"
#include "app/ExitAlertPresenter.h"

#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using plenk::ExitAlert;
using plenk::ExitAlertPresenter;

namespace {

// Shows nothing; writes down each alert as "busy|…" or "unsaved|…" with both texts.
struct RecordingPresenter final : ExitAlertPresenter {
    void showBusy(const ExitAlert &alert) override
    {
        shown.append(u"busy|"_s + alert.messageText + u'|' + alert.informativeText);
    }
    UnsavedChoice showUnsaved(const ExitAlert &alert) override
    {
        shown.append(u"unsaved|"_s + alert.messageText + u'|' + alert.informativeText);
        if (whileShown)
            whileShown();
        return choice;
    }

    QStringList shown;
    UnsavedChoice choice = UnsavedChoice::keepEditing;
    std::function<void()> whileShown;
};

// The drafts' side of each case: how many writes fail from now on and the reason they give.
// The one place that knows how the drafts are made to fail.
struct FailingDrafts {
    FailingDrafts(StoreFixture &fixture, int failures, const QString &reason)
        : drafts(*fixture.drafts)
    {
        drafts.setHasUnsavedChanges(failures > 0);
        drafts.setAllowsClosing(failures == 0);
        drafts.setErrorMessage(reason.isNull() ? std::nullopt : std::optional(reason));
        remaining = failures;
    }
    // Called before each write the store asks for.
    void nextWrite()
    {
        if (remaining > 0 && --remaining == 0) { // the way is clear again
            drafts.setAllowsClosing(true);
            drafts.setErrorMessage(std::nullopt);
        }
    }

    plenk::LocalDrafts &drafts;
    int remaining = 0;
};

int draftWrites(const StoreFixture &fixture)
{
    return int(fixture.log.entries().count(u"drafts.prepareToClose"_s));
}

} // namespace

class tst_ExitConfirmation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutDeferredServicesNothingIsAsked();
    void confirmExit_data();
    void confirmExit();
    void askedAgainFromItsOwnAlert();
};

void tst_ExitConfirmation::withoutDeferredServicesNothingIsAsked()
{
    StoreFixture fixture;
    auto presenter = std::make_shared<RecordingPresenter>();
    fixture.store->setExitAlertPresenter(presenter);
    int hookCalls = 0;
    fixture.store->setProtectActiveDraft([&hookCalls] { return ++hookCalls < 0; });
    QVERIFY(fixture.store->confirmExit(u"quitting Plenk"_s));
    QVERIFY(fixture.store->confirmExit(u"closing this window"_s));
    QCOMPARE(presenter->shown, QStringList());
    QCOMPARE(hookCalls, 0);
    QCOMPARE(fixture.deferredBuilds, 0);
    // The drafts check itself builds them when it must ask.
    QVERIFY(!fixture.store->checkDraftsBeforeLeaving());
    QCOMPARE(fixture.deferredBuilds, 0); // the hook refused first
    fixture.store->setProtectActiveDraft({});
    QVERIFY(fixture.store->checkDraftsBeforeLeaving());
    QCOMPARE(fixture.deferredBuilds, 1);
}

void tst_ExitConfirmation::confirmExit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("pocketBusy");
    QTest::addColumn<bool>("desksBusy");
    QTest::addColumn<int>("draftFailures");
    QTest::addColumn<QString>("draftsReason"); // null: no message
    QTest::addColumn<int>("hookRefusals"); // -1: no leave hook
    QTest::addColumn<bool>("tryAgain");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("hookCalls");

    const QString quitting = u"quitting Plenk"_s;
    const QString closing = u"closing this window"_s;
    const QString reason = u"Plenk could not save the draft on this computer."_s;
    const QStringList busyQuitting {u"busy|Plenk is finishing your current action.|Please wait for it to finish before "
                                    u"quitting Plenk. Your editor stays open."_s};
    const QString unsaved = u"unsaved|Your latest draft has not been saved.|"_s;
    const QString fallback = u"The local draft could not be written."_s;

    QTest::newRow("nothing unsaved") << quitting << false << false << 0 << QString() << -1 << false << true
                                     << QStringList() << 1 << 0;
    QTest::newRow("pocket busy") << quitting << true << false << 1 << reason << -1 << false << false << busyQuitting
                                 << 0 << 0;
    QTest::newRow("desks busy") << quitting << false << true << 0 << QString() << -1 << false << false << busyQuitting
                                << 0 << 0;
    QTest::newRow("both busy, one alert, hook not asked")
        << closing << true << true << 0 << QString() << 1 << false << false
        << QStringList {u"busy|Plenk is finishing your current action.|Please wait for it to finish before closing "
                        u"this window. Your editor stays open."_s}
        << 0 << 0;
    QTest::newRow("unwritable, keep editing")
        << closing << false << false << 1 << reason << -1 << false << false
        << QStringList {unsaved + reason
               + u" Keep editing or deliberately discard the draft before closing this window."_s}
        << 1 << 0;
    QTest::newRow("unwritable without a reason, try again succeeds")
        << quitting << false << false << 1 << QString() << -1 << true << true
        << QStringList {unsaved + fallback
               + u" Keep editing or deliberately discard the draft before quitting Plenk."_s}
        << 2 << 0;
    QTest::newRow("try again fails too: no second alert")
        << quitting << false << false << 2 << reason << -1 << true << false
        << QStringList {unsaved + reason + u" Keep editing or deliberately discard the draft before quitting Plenk."_s}
        << 2 << 0;
    QTest::newRow("leave hook refuses, drafts untouched")
        << quitting << false << false << 0 << QString() << 2 << false << false
        << QStringList {unsaved + fallback
               + u" Keep editing or deliberately discard the draft before quitting Plenk."_s}
        << 0 << 1;
    QTest::newRow("leave hook asked again on retry")
        << closing << false << false << 0 << QString() << 1 << true << true
        << QStringList {unsaved + fallback
               + u" Keep editing or deliberately discard the draft before closing this window."_s}
        << 1 << 2;
}

void tst_ExitConfirmation::confirmExit()
{
    QFETCH(QString, action);
    QFETCH(bool, pocketBusy);
    QFETCH(bool, desksBusy);
    QFETCH(int, draftFailures);
    QFETCH(QString, draftsReason);
    QFETCH(int, hookRefusals);
    QFETCH(bool, tryAgain);
    QFETCH(bool, expected);
    QFETCH(QStringList, alerts);
    QFETCH(int, writes);
    QFETCH(int, hookCalls);

    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    plenk::DeferredServices &services = store.deferred(); // as if a screen had asked for them
    services.pocket().setBusy(pocketBusy);
    services.desks().setBusy(desksBusy);
    FailingDrafts drafts(fixture, draftFailures, draftsReason);
    auto presenter = std::make_shared<RecordingPresenter>();
    presenter->choice
        = tryAgain ? ExitAlertPresenter::UnsavedChoice::tryAgain : ExitAlertPresenter::UnsavedChoice::keepEditing;
    presenter->whileShown = [&drafts] { drafts.nextWrite(); };
    store.setExitAlertPresenter(presenter);
    int asked = 0;
    if (hookRefusals >= 0)
        store.setProtectActiveDraft([&] { return ++asked > hookRefusals; });

    QCOMPARE(store.confirmExit(action), expected);
    QCOMPARE(presenter->shown, alerts);
    QCOMPARE(draftWrites(fixture), writes);
    QCOMPARE(asked, hookCalls);
    QCOMPARE(fixture.deferredBuilds, 1);
}

void tst_ExitConfirmation::askedAgainFromItsOwnAlert()
{
    // A second close or quit request arriving while the alert is up is refused without an alert
    // of its own; the first one goes on as the user answers.
    StoreFixture fixture;
    (void)fixture.store->deferred();
    FailingDrafts drafts(fixture, 1, QString());
    auto presenter = std::make_shared<RecordingPresenter>();
    presenter->choice = ExitAlertPresenter::UnsavedChoice::tryAgain;
    std::optional<bool> inner;
    presenter->whileShown = [&] {
        inner = fixture.store->confirmExit(u"quitting Plenk"_s);
        drafts.nextWrite();
    };
    fixture.store->setExitAlertPresenter(presenter);
    QVERIFY(fixture.store->confirmExit(u"closing this window"_s));
    QCOMPARE(inner, std::optional(false));
    QCOMPARE(presenter->shown.size(), 1);
    QCOMPARE(draftWrites(fixture), 2);
}

QTEST_GUILESS_MAIN(tst_ExitConfirmation)
#include "tst_exitconfirmation.moc"
