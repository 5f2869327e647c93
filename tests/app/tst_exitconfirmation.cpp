/*
 * Checks the question asked before a window closes or the application quits. confirmExit first
 * refuses while work is running, then asks the leave hook and writes the drafts; if either fails,
 * it shows one alert whose answer ends the attempt or retries it once. RecordingPresenter answers
 * in place of a dialog and FailingDrafts makes a chosen number of writes fail. The two meet in
 * whileShown, which runs while the unsaved alert is up, between the first try and the retry. Alert
 * texts, write counts and hook calls are compared together, so the order of the steps is tested
 * along with the answer.
 */
#include "StoreFixture.h"

#include "app/DeferredServices.h"
#include "app/ExitAlertPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using plenk::ExitAlert;
using plenk::ExitAlertPresenter;

namespace {

// Shows nothing; writes down each alert as "busy|…" or "unsaved|…" with both texts.
struct RecordingPresenter final : ExitAlertPresenter {
    // There is no choice to return here: the cases that reach a busy alert expect confirmExit to
    // refuse.
    void showBusy(const ExitAlert &alert) override
    {
        shown.append(u"busy|"_s + alert.messageText + u'|' + alert.informativeText);
    }
    UnsavedChoice showUnsaved(const ExitAlert &alert) override
    {
        // Recorded before the callback runs, so an alert raised from inside the callback would be
        // listed after this one.
        shown.append(u"unsaved|"_s + alert.messageText + u'|' + alert.informativeText);
        // Calling an empty std::function throws, and some tests set no callback.
        if (whileShown)
            whileShown();
        return choice;
    }

    QStringList shown;
    UnsavedChoice choice = UnsavedChoice::keepEditing;
    std::function<void()> whileShown;
};

// The drafts' side of each case: one unsaved draft, and how many writes of the drafts file fail
// from now on.
struct FailingDrafts {
    // Keeps a reference into the fixture, so the fixture must outlive this object. The draft is
    // set while the storage still accepts writes, and the failure is switched on only afterwards.
    FailingDrafts(StoreFixture &fixture, int failures)
        : storage(*fixture.draftStorage)
        , remaining(failures)
    {
        fixture.drafts->setPocketDrafts({draft_fixtures::textDraft()});
        if (failures > 0)
            storage.writeFailure = plenk::DraftError::storageFailure;
    }
    // Called while an alert is up, before the store may ask for the next write.
    void nextWrite()
    {
        // With 2 failures the first alert leaves 1, so the retry fails as well; with 1 it reaches
        // 0 and the retry succeeds. At 0 the first test stops the decrement, so the count never
        // goes negative.
        if (remaining > 0 && --remaining == 0) // the way is clear again
            storage.writeFailure.reset();
    }

    draft_fixtures::MemoryDraftStorage &storage;
    int remaining = 0;
};

// Counts attempts, including failed ones: the case with one failed write and no retry expects 1.
int draftWrites(const StoreFixture &fixture)
{
    return fixture.draftStorage->writes;
}

} // namespace

class tst_ExitConfirmation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutDeferredServicesNothingIsAsked();
    void confirmExit_data();
    void confirmExit();
    void askedAgainFromItsOwnAlert();
    void folderInTheDraftsFileWay();
};

void tst_ExitConfirmation::withoutDeferredServicesNothingIsAsked()
{
    StoreFixture fixture;
    auto presenter = std::make_shared<RecordingPresenter>();
    fixture.store->setExitAlertPresenter(presenter);
    int hookCalls = 0;
    // The incremented count is never below zero here, so the hook refuses each time while
    // recording that it was asked.
    fixture.store->setProtectActiveDraft([&hookCalls] { return ++hookCalls < 0; });
    QVERIFY(fixture.store->confirmExit(u"quitting Plenk"_s));
    QVERIFY(fixture.store->confirmExit(u"closing this window"_s));
    QCOMPARE(presenter->shown, QStringList());
    QCOMPARE(hookCalls, 0);
    QCOMPARE(fixture.deferredBuilds, 0);
    // The drafts check itself builds them when it must ask.
    QVERIFY(!fixture.store->checkDraftsBeforeLeaving());
    QCOMPARE(fixture.deferredBuilds, 0); // the hook refused first
    // An empty function takes the hook away, so the check now reaches the drafts and has to build
    // the services.
    fixture.store->setProtectActiveDraft({});
    QVERIFY(fixture.store->checkDraftsBeforeLeaving());
    QCOMPARE(fixture.deferredBuilds, 1);
}

void tst_ExitConfirmation::confirmExit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("pocketBusy");
    QTest::addColumn<bool>("desksBusy");
    // Counted down once per unsaved alert, not per write, through whileShown.
    QTest::addColumn<int>("draftFailures");
    QTest::addColumn<int>("hookRefusals"); // -1: no leave hook
    QTest::addColumn<bool>("tryAgain");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("hookCalls");

    const QString quitting = u"quitting Plenk"_s;
    const QString closing = u"closing this window"_s;
    // Expected when the storage itself refused the write.
    const QString reason = u"This edit is still only in this window. Plenk could not protect its draft on this "
                           u"computer. Keep editing or retry after checking storage access."_s;
    const QStringList busyQuitting {u"busy|Plenk is finishing your current action.|Please wait for it to finish before "
                                    u"quitting Plenk. Your editor stays open."_s};
    const QString unsaved = u"unsaved|Your latest draft has not been saved.|"_s;
    // Expected when the hook refused: no write was tried at that point, so there is no storage
    // error to describe.
    const QString fallback = u"The local draft could not be written."_s;

    QTest::newRow("drafts written") << quitting << false << false << 0 << -1 << false << true << QStringList() << 1
                                    << 0;
    // A failing write is prepared, yet no write and no unsaved alert may follow: being busy is
    // decided before the drafts are touched.
    QTest::newRow("pocket busy") << quitting << true << false << 1 << -1 << false << false << busyQuitting << 0 << 0;
    QTest::newRow("desks busy") << quitting << false << true << 0 << -1 << false << false << busyQuitting << 0 << 0;
    QTest::newRow("both busy, one alert, hook not asked")
        << closing << true << true << 0 << 1 << false << false
        << QStringList {u"busy|Plenk is finishing your current action.|Please wait for it to finish before closing "
                        u"this window. Your editor stays open."_s}
        << 0 << 0;
    QTest::newRow("unwritable, keep editing")
        << closing << false << false << 1 << -1 << false << false
        << QStringList {unsaved + reason
               + u" Keep editing or deliberately discard the draft before closing this window."_s}
        << 1 << 0;
    // Write 1 fails, the alert brings the remaining failures from 1 to 0, and write 2 goes
    // through.
    QTest::newRow("unwritable, try again succeeds")
        << quitting << false << false << 1 << -1 << true << true
        << QStringList {unsaved + reason + u" Keep editing or deliberately discard the draft before quitting Plenk."_s}
        << 2 << 0;
    // The retry fails too and the exit is refused silently, so one request cannot hold the user in
    // a loop of alerts.
    QTest::newRow("try again fails too: no second alert")
        << quitting << false << false << 2 << -1 << true << false
        << QStringList {unsaved + reason + u" Keep editing or deliberately discard the draft before quitting Plenk."_s}
        << 2 << 0;
    QTest::newRow("leave hook refuses, drafts untouched")
        << quitting << false << false << 0 << 2 << false << false
        << QStringList {unsaved + fallback
               + u" Keep editing or deliberately discard the draft before quitting Plenk."_s}
        << 0 << 1;
    // The retry starts again at the hook, not just at the write: call 1 refuses, call 2 agrees,
    // and only then is the single write made.
    QTest::newRow("leave hook asked again on retry")
        << closing << false << false << 0 << 1 << true << true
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
    QFETCH(int, hookRefusals);
    QFETCH(bool, tryAgain);
    QFETCH(bool, expected);
    QFETCH(QStringList, alerts);
    QFETCH(int, writes);
    QFETCH(int, hookCalls);

    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    // Built before the exit is asked for, because the busy flags live in these services. The build
    // count of 1 at the end shows that confirmExit reuses them.
    plenk::DeferredServices &services = store.deferred(); // as if a screen had asked for them
    services.pocket().setBusy(pocketBusy);
    services.desks().setBusy(desksBusy);
    FailingDrafts drafts(fixture, draftFailures);
    auto presenter = std::make_shared<RecordingPresenter>();
    presenter->choice
        = tryAgain ? ExitAlertPresenter::UnsavedChoice::tryAgain : ExitAlertPresenter::UnsavedChoice::keepEditing;
    presenter->whileShown = [&drafts] { drafts.nextWrite(); };
    store.setExitAlertPresenter(presenter);
    int asked = 0;
    // With -1 no hook is installed and asked stays 0. Otherwise the first hookRefusals calls
    // refuse: with 1, call 1 gives 1 > 1, false, and call 2 gives 2 > 1, true.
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
    FailingDrafts drafts(fixture, 1);
    auto presenter = std::make_shared<RecordingPresenter>();
    presenter->choice = ExitAlertPresenter::UnsavedChoice::tryAgain;
    // Empty until the callback runs, so a callback that was never called cannot pass for a
    // refusal.
    std::optional<bool> inner;
    presenter->whileShown = [&] {
        // Runs while the outer request is still waiting for its answer and the storage still
        // fails.
        inner = fixture.store->confirmExit(u"quitting Plenk"_s);
        drafts.nextWrite();
    };
    fixture.store->setExitAlertPresenter(presenter);
    QVERIFY(fixture.store->confirmExit(u"closing this window"_s));
    QCOMPARE(inner, std::optional(false));
    QCOMPARE(presenter->shown.size(), 1);
    // The outer request's failed write and its retry make 2; a third would mean the inner request
    // had written as well.
    QCOMPARE(draftWrites(fixture), 2);
}

void tst_ExitConfirmation::folderInTheDraftsFileWay()
{
    // The drafts file on disk, with a folder where it should go: busy first, then the drafts'
    // own sentence, and a retry once the folder is gone.
    QTemporaryDir data;
    // Declared after the temporary folder, so it is destroyed first and the folder outlives it.
    StoreFixture fixture;
    // Set before the deferred services are built, so that the path is in place when they are.
    fixture.draftsFile = data.filePath(u"Drafts/drafts.json"_s);
    plenk::DeferredServices &services = fixture.store->deferred();
    fixture.drafts->setPocketDrafts({draft_fixtures::textDraft()});
    // Creates a folder named drafts.json, so neither reading nor writing a file at that path can
    // work.
    QVERIFY(QDir().mkpath(fixture.draftsFile));
    auto presenter = std::make_shared<RecordingPresenter>();
    presenter->choice = ExitAlertPresenter::UnsavedChoice::tryAgain;
    fixture.store->setExitAlertPresenter(presenter);

    services.pocket().setBusy(true);
    QVERIFY(!fixture.store->confirmExit(u"quitting Plenk"_s));
    QCOMPARE(presenter->shown.size(), 1);
    QVERIFY(presenter->shown.first().startsWith(u"busy|"_s));
    // The busy refusal must leave the blocked path as it was.
    QVERIFY(QDir(fixture.draftsFile).isEmpty());
    services.pocket().setBusy(false);

    presenter->shown.clear();
    // Clears the path while the alert is up, in time for the retry. A failed QVERIFY here leaves
    // only the lambda, so confirmExit would still go on.
    presenter->whileShown = [&] { QVERIFY(QDir(fixture.draftsFile).removeRecursively()); };
    QVERIFY(fixture.store->confirmExit(u"quitting Plenk"_s));
    // The sentence speaks of earlier drafts that could not be read, because what stands at the
    // path is no readable file.
    QCOMPARE(presenter->shown,
        QStringList {u"unsaved|Your latest draft has not been saved.|Your earlier drafts could not be read safely. "
                     u"They have been left untouched. New edits cannot be protected until draft storage is "
                     u"available. Keep editing or deliberately discard the draft before quitting Plenk."_s});
    QVERIFY(QFileInfo(fixture.draftsFile).isFile());
    struct stat status { };
    QCOMPARE(::stat(QFile::encodeName(fixture.draftsFile).constData(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits; 0600 lets only the owner read and write.
    QCOMPARE(status.st_mode & 07777, 0600u);
    QVERIFY(!fixture.drafts->hasUnsavedChanges());
}

QTEST_GUILESS_MAIN(tst_ExitConfirmation)
#include "tst_exitconfirmation.moc"
