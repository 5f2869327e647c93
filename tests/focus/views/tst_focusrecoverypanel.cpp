/*
 * Feeds saved snapshots and failing writes to a focus session and checks which part of
 * FocusRecoveryPanel appears. A restored session that needs a decision shows the recovery part,
 * with resume and fresh buttons or, for an unreadable file, the fresh button alone. A failed save
 * with no decision pending shows the checkpoint part with a retry button instead. The panel is
 * built before the restore or the failure, so the tests also prove that it follows later changes.
 * The fixture's clock moves only when a test sets it, which makes the remaining times exact.
 */
#include "focus/views/FocusRecoveryPanel.h"

#include "focus/views/FocusViewParts.h"
#include "ui/views/WrappingButtonRow.h"

#include "FocusViewsFixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace plenk;
using namespace focus_views;
using namespace Qt::StringLiterals;

namespace {

// A missing label gives an empty text, so a comparison fails with a readable mismatch.
QString labelText(const QWidget &view, const QString &name)
{
    auto *label = find<QLabel>(view, name);
    return label ? label->text() : QString();
}

// Shown when the saved time can be relied on: the session was paused, or it ran on the boot that
// is still up.
const QString waitingSentence
    = u"Your session is waiting here. Resume when you’re ready, or begin with a fresh timer."_s;
// Shown when the snapshot comes from another boot, so the time since it was saved cannot be worked
// out.
const QString restartSentence = u"The computer restarted or its timing could not be verified. This is the last "
                                u"saved time; resume only when you’re ready."_s;

} // namespace

class tst_FocusRecoveryPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingToShowTakesNoRoom();
    void offerShowsItsTimeAndReason_data();
    void offerShowsItsTimeAndReason();
    void resumeRunsTheOfferedSession();
    void blockedSessionOffersOnlyAFreshStart();
    void freshStartAsksFirst_data();
    void freshStartAsksFirst();
    void failedSaveAndRetry();
    void pendingDecisionHidesTheSaveErrorPanel();
    void decisionButtonsStackWhenTheRowDoesNotFit();
};

void tst_FocusRecoveryPanel::nothingToShowTakesNoRoom()
{
    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    // Qt layouts skip a hidden widget, so the panel itself has to be hidden, not just its
    // contents.
    QVERIFY(panel.isHidden());
}

void tst_FocusRecoveryPanel::offerShowsItsTimeAndReason_data()
{
    QTest::addColumn<QByteArray>("snapshot");
    QTest::addColumn<double>("now");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("explanation");
    // A paused session ignores the clock. 912.25 seconds are rounded up to 913, which is 15
    // minutes and 13 seconds.
    QTest::newRow("paused") << snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 912.25) << 100.0
                            << u"15:13 remaining"_s << waitingSentence;
    // The session had 900 seconds left at clock 50 and kept running until 350. The 300 seconds in
    // between are taken off, which leaves 600, or 10:00.
    QTest::newRow("interrupted on this boot") << snapshotBytes(FocusRecoveryPhase::running, 1500.0, 900.0, 50.0)
                                              << 350.0 << u"10:00 remaining"_s << waitingSentence;
    // Same numbers as the row above, but clock readings of two boots cannot be subtracted. The
    // saved 900 seconds stand, hence 15:00.
    QTest::newRow("running on another boot")
        << snapshotBytes(FocusRecoveryPhase::running, 1500.0, 900.0, 50.0, otherBoot) << 350.0 << u"15:00 remaining"_s
        << restartSentence;
    // Rounding up keeps an unfinished session from reading 00:00.
    QTest::newRow("less than a second left")
        << snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 0.4) << 100.0 << u"00:01 remaining"_s << waitingSentence;
}

void tst_FocusRecoveryPanel::offerShowsItsTimeAndReason()
{
    QFETCH(QByteArray, snapshot);
    QFETCH(double, now);
    QFETCH(QString, remaining);
    QFETCH(QString, explanation);

    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    // The clock must be set before the restore, which works out the time that has passed.
    fixture.clock.continuous = now;
    restoreFrom(fixture, snapshot);

    // A new top-level widget starts out hidden, so this holds only if the restore made the panel
    // show itself.
    QVERIFY(!panel.isHidden());
    QVERIFY(shows(panel, u"focus.recovery"_s));
    QCOMPARE(labelText(panel, u"focus.recovery.remaining"_s), remaining);
    QCOMPARE(labelText(panel, u"focus.recovery.explanation"_s), explanation);
    QVERIFY(shows(panel, u"focus.recovery.resume"_s));
    QVERIFY(shows(panel, u"focus.recovery.fresh"_s));
    QVERIFY(!shows(panel, u"focus.recovery.error"_s));
    QVERIFY(!shows(panel, u"focus.checkpoint"_s));
}

void tst_FocusRecoveryPanel::resumeRunsTheOfferedSession()
{
    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    restoreFrom(fixture, snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 600.0));

    find<QPushButton>(panel, u"focus.recovery.resume"_s)->click();
    QCOMPARE(fixture.focus->phase(), FocusSession::Phase::running);
    // Exactly the saved time, since the clock has not moved since the restore.
    QCOMPARE(fixture.focus->remaining(), 600.0);
    QVERIFY(panel.isHidden());
}

void tst_FocusRecoveryPanel::blockedSessionOffersOnlyAFreshStart()
{
    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    // Bytes that cannot be read as a snapshot block recovery; they are not treated as if there
    // were no saved session.
    restoreFrom(fixture, "{broken"_ba);
    QVERIFY(fixture.focus->blockedRecovery());

    QVERIFY(shows(panel, u"focus.recovery"_s));
    QCOMPARE(labelText(panel, u"focus.recovery.error"_s), *fixture.focus->recoveryError());
    QVERIFY(shows(panel, u"focus.recovery.error"_s));
    QVERIFY(shows(panel, u"focus.recovery.fresh"_s));
    // No time could be read from the file, so there is nothing to display or resume.
    QVERIFY(!shows(panel, u"focus.recovery.remaining"_s));
    QVERIFY(!shows(panel, u"focus.recovery.explanation"_s));
    QVERIFY(!shows(panel, u"focus.recovery.resume"_s));
    QVERIFY(!shows(panel, u"focus.checkpoint"_s));
}

void tst_FocusRecoveryPanel::freshStartAsksFirst_data()
{
    QTest::addColumn<QByteArray>("snapshot");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("offer") << snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 600.0) << false;
    QTest::newRow("unreadable file") << "{broken"_ba << true;
}

void tst_FocusRecoveryPanel::freshStartAsksFirst()
{
    QFETCH(QByteArray, snapshot);
    QFETCH(bool, blocked);

    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    restoreFrom(fixture, snapshot);
    // The pointer is used for both clicks below, so the panel has to keep this button while the
    // question opens and closes.
    auto *fresh = find<QPushButton>(panel, u"focus.recovery.fresh"_s);

    // "Start fresh…" only asks; "Keep saved session" leaves everything in place.
    fresh->click();
    // The click returns while the question is still open. A dialog that blocked here would stop
    // the test from ever answering it.
    QVERIFY(panel.confirmsFreshStart());
    QCOMPARE(panel.confirmation()->text(), u"Start with a fresh timer?"_s);
    QVERIFY(fixture.focus->needsRecoveryDecision());
    // The answer buttons belong to the message box, so they are looked up there and not in the
    // panel.
    find<QPushButton>(*panel.confirmation(), u"focus.recovery.keep"_s)->click();
    QVERIFY(!panel.confirmsFreshStart());
    QVERIFY(fixture.focus->needsRecoveryDecision());
    // Declining leaves the stored bytes exactly as they were, even when they are unreadable.
    QCOMPARE(fixture.focusStorage->file, std::optional(snapshot));
    QVERIFY(shows(panel, u"focus.recovery"_s));

    fresh->click();
    find<QPushButton>(*panel.confirmation(), u"focus.recovery.confirmFresh"_s)->click();
    QVERIFY(!panel.confirmsFreshStart());
    QVERIFY(!fixture.focus->needsRecoveryDecision());
    QCOMPARE(fixture.focus->phase(), FocusSession::Phase::idle);
    // Confirming also replaces the saved session in storage, so the old offer does not return at
    // the next restore.
    QCOMPARE(fixture.focusStorage->snapshot().phase, FocusRecoveryPhase::idle);
    // An unreadable file is copied aside before it is replaced.
    QCOMPARE(fixture.focusStorage->preserved, blocked ? QList<QByteArray> {snapshot} : QList<QByteArray> {});
    QVERIFY(panel.isHidden());
}

void tst_FocusRecoveryPanel::failedSaveAndRetry()
{
    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    // The error is armed before start(), because starting a session saves it. It is used up by one
    // write.
    fixture.focusStorage->nextWriteError = FocusRecoveryError::storageFailure;
    fixture.focus->start();
    const QString first = message(FocusRecoveryError::storageFailure);
    QCOMPARE(fixture.focus->recoveryError(), std::optional(first));

    QVERIFY(shows(panel, u"focus.checkpoint"_s));
    // A running session has no decision to make, so its save error goes to the checkpoint part.
    QVERIFY(!shows(panel, u"focus.recovery"_s));
    QCOMPARE(labelText(panel, u"focus.checkpoint.error"_s), first);

    // Failing again shows the new sentence; succeeding removes the panel.
    fixture.focusStorage->nextWriteError = FocusRecoveryError::unavailable;
    // The count shows that one click makes one attempt; failed writes are counted too.
    const int writes = fixture.focusStorage->writes;
    find<QPushButton>(panel, u"focus.checkpoint.retry"_s)->click();
    QCOMPARE(fixture.focusStorage->writes, writes + 1);
    QCOMPARE(labelText(panel, u"focus.checkpoint.error"_s), message(FocusRecoveryError::unavailable));

    fixture.clock.continuous += 5.0;
    find<QPushButton>(panel, u"focus.checkpoint.retry"_s)->click();
    QVERIFY(!fixture.focus->recoveryError());
    // The retry saves the state of the moment, not the one that failed: 1500 seconds less the 5
    // that have passed.
    QCOMPARE(fixture.focusStorage->snapshot().remaining, 1495.0);
    QVERIFY(panel.isHidden());
}

void tst_FocusRecoveryPanel::pendingDecisionHidesTheSaveErrorPanel()
{
    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    restoreFrom(fixture, snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 600.0));
    // An error that arrives during a pending decision is shown inside the recovery part, so two
    // error panels never stand together here.
    fixture.focus->setRecoveryError(u"Plenk could not read the Focus clock. Please try again."_s);

    QVERIFY(shows(panel, u"focus.recovery"_s));
    QVERIFY(!shows(panel, u"focus.checkpoint"_s));
    QCOMPARE(labelText(panel, u"focus.recovery.error"_s), u"Plenk could not read the Focus clock. Please try again."_s);
    // Unlike with an unreadable file, the offer is still good and its time stays on screen.
    QVERIFY(shows(panel, u"focus.recovery.remaining"_s));
}

void tst_FocusRecoveryPanel::decisionButtonsStackWhenTheRowDoesNotFit()
{
    StoreFixture fixture;
    FocusRecoveryPanel panel(*fixture.focus);
    restoreFrom(fixture, snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 600.0));
    auto *row = panel.findChild<WrappingButtonRow *>();
    QWidget *resume = find(panel, u"focus.recovery.resume"_s);
    QWidget *fresh = find(panel, u"focus.recovery.fresh"_s);
    // The width at which both buttons just fit side by side; one pixel less has to stack them.
    const int rowWidth = row->sizeHint().width();

    // The row is sized by hand to test the exact limit, with the height it asks for at that width.
    row->resize(rowWidth, row->heightForWidth(rowWidth));
    QVERIFY(!row->isStacked());
    QCOMPARE(fresh->x(), resume->width() + 12);
    QCOMPARE(fresh->y(), resume->y());

    row->resize(rowWidth - 1, row->heightForWidth(rowWidth - 1));
    QVERIFY(row->isStacked());
    QCOMPARE(fresh->x(), 0);
    QCOMPARE(fresh->y(), resume->height() + 12);
    // Stacked, the row asks for both button heights plus the gap of 12.
    QCOMPARE(row->height(), resume->height() + 12 + fresh->height());

    // A blocked file has no resume button: the one button left fits the same width.
    fixture.focus->startFresh();
    restoreFrom(fixture, "{broken"_ba);
    // isVisibleTo() tells whether the button would show along with the row, so it works without a
    // window on screen.
    QVERIFY(!resume->isVisibleTo(row));
    // The width is still one pixel too small for two buttons; a hidden button must not count
    // towards it.
    QVERIFY(!row->isStacked());
    QCOMPARE(row->heightForWidth(row->width()), fresh->sizeHint().height());
}

QTEST_MAIN(tst_FocusRecoveryPanel)
#include "tst_focusrecoverypanel.moc"
