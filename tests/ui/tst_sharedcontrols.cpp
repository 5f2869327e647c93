/*
 * Tests two shared widgets: the interaction volume control and the panel shown when a saved game
 * cannot be read. The volume tests drive a real control against FakeVolume, in both directions:
 * service changes must reach the readout, and slider moves must reach the service. The panel tests
 * click through its confirmation dialog and count how often the start-fresh callback runs. Child
 * widgets are found by object name, so those names are part of what is tested.
 */
#include "ui/InteractionVolumeModel.h"
#include "ui/views/GameSaveRecoveryPanel.h"
#include "ui/views/InteractionVolumeControl.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Returns once every call queued before it has run: a queued marker runs after them.
void flushQueuedCalls(QObject *context)
{
    // The marker goes to the same context as the calls under test, and Qt delivers calls queued
    // for one thread at equal priority in the order they were posted.
    bool flushed = false;
    QMetaObject::invokeMethod(
        context, [&flushed] { flushed = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(flushed);
}

// Stands in for the sound service: clamps like it, counts the writes and the preview cues.
class FakeVolume final : public plenk::InteractionVolumeModel {
public:
    double volume = 0.4;
    // Holds each value as requested, before clamping, including requests that change nothing.
    QList<double> writes;
    int previews = 0;
    // The volume in force at each cue, which shows whether the write came before the preview.
    QList<double> previewVolumes;

    double interactionVolume() const override { return volume; }
    void setInteractionVolume(double requested) override
    {
        writes.append(requested);
        // A request of 1.7 becomes 1.0, while NaN or infinity falls back to the current volume and
        // so counts as no change.
        const double clamped = std::isfinite(requested) ? std::clamp(requested, 0.0, 1.0) : volume;
        if (clamped == volume)
            return;
        // Stored before the signal goes out, so a slot that reads interactionVolume() already sees
        // the new value.
        volume = clamped;
        Q_EMIT interactionVolumeChanged(volume);
    }
    void playInteractionPreview() override
    {
        ++previews;
        previewVolumes.append(volume);
    }
};

class tst_SharedControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void volumeIdentifiers_data();
    void volumeIdentifiers();
    void readoutFollowsTheService_data();
    void readoutFollowsTheService();
    void dragWritesThroughAndPreviewsOnceAtTheEnd();
    void recoveryPanelIdentifiersAndTexts();
    void startFreshOnlyAfterConfirm();
    void cancelLeavesEverything();
    void ownerMayReplaceThePanelFromStartFresh();
};

void tst_SharedControls::volumeIdentifiers_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("sounds") << u"sounds.interactionVolume"_s;
    QTest::newRow("settings") << u"settings.interactionVolume"_s;
}

void tst_SharedControls::volumeIdentifiers()
{
    QFETCH(QString, prefix);
    // Declared before the host so that it outlives the control, which is given a reference to it.
    FakeVolume sound;
    QWidget host;
    new plenk::InteractionVolumeControl(sound, prefix, &host);
    // The slider carries the bare prefix as its name; the container and the readout add a suffix
    // to it.
    QVERIFY(host.findChild<QWidget *>(prefix + u".control"_s));
    auto *slider = host.findChild<QSlider *>(prefix);
    QVERIFY(slider);
    QCOMPARE(slider->accessibleName(), u"Interaction sounds"_s);
    QCOMPARE(host.findChild<QLabel *>(prefix + u".value"_s)->text(), u"40%"_s);
}

void tst_SharedControls::readoutFollowsTheService_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("off") << 0.0 << u"Off"_s << u"Off"_s;
    QTest::newRow("half") << 0.5 << u"50%"_s << u"50 percent"_s;
    // Off is kept for exactly zero. Half a percent shows as 0%, neither Off nor rounded up to 1%.
    QTest::newRow("tiny") << 0.005 << u"0%"_s << u"0 percent"_s;
    // In binary floating point 0.29 * 100 falls just below 29, so cutting off the fraction would
    // show 28%. The 0.57 row guards the same case.
    QTest::newRow("0.29") << 0.29 << u"29%"_s << u"29 percent"_s;
    QTest::newRow("0.57") << 0.57 << u"57%"_s << u"57 percent"_s;
}

void tst_SharedControls::readoutFollowsTheService()
{
    QFETCH(double, volume);
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    FakeVolume sound;
    plenk::InteractionVolumeControl control(sound, u"sounds.interactionVolume"_s);
    sound.setInteractionVolume(volume); // a change made elsewhere
    // The fake also records the test's own request, so the list is emptied before it is checked
    // below.
    sound.writes.clear();
    QCOMPARE(control.findChild<QLabel *>(u"sounds.interactionVolume.value"_s)->text(), shown);
    auto *slider = control.findChild<QSlider *>(u"sounds.interactionVolume"_s);
    // The slider is finer than the readout: the drag test maps position 750 to 0.75, so 0.005 sits
    // at step 5 while the label says 0%.
    QCOMPARE(slider->value(), qRound(volume * plenk::InteractionVolumeControl::sliderSteps));
    // Asks through the accessibility interface, where the value must be words and not the raw
    // slider step.
    QCOMPARE(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Value), spoken);
    QVERIFY(sound.writes.isEmpty()); // following the service writes nothing back
    QCOMPARE(sound.previews, 0);
}

void tst_SharedControls::dragWritesThroughAndPreviewsOnceAtTheEnd()
{
    FakeVolume sound;
    plenk::InteractionVolumeControl control(sound, u"settings.interactionVolume"_s);
    auto *slider = control.findChild<QSlider *>(u"settings.interactionVolume"_s);
    auto *readout = control.findChild<QLabel *>(u"settings.interactionVolume.value"_s);

    slider->setSliderDown(true);
    QCOMPARE(sound.previews, 0); // the start of a drag plays nothing
    slider->setSliderPosition(750);
    // Passing through zero in the middle of a drag must show Off without ending the drag or
    // playing a cue.
    slider->setSliderPosition(0);
    QCOMPARE(sound.volume, 0.0);
    QCOMPARE(readout->text(), u"Off"_s);
    slider->setSliderPosition(250);
    QCOMPARE(sound.previews, 0);
    // Each position is written as it is reached, not just the last one.
    QCOMPARE(sound.writes, (QList<double> {0.75, 0.0, 0.25}));
    slider->setSliderDown(false);
    QCOMPARE(sound.previews, 1);
    QCOMPARE(sound.previewVolumes, QList<double> {0.25}); // at the new volume
    QCOMPARE(readout->text(), u"25%"_s);

    // A real mouse drag: press on the handle, move, release: one more cue.
    control.resize(400, 120);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    // The volume is 0.25 at this point, so the handle sits about a quarter of the way along the
    // slider.
    const QPoint handle(slider->width() / 4, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    QTest::mouseMove(slider, QPoint(slider->width() / 2, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    QCOMPARE(sound.previews, 2);
    // A loose bound: the drag ends near the middle, but the exact value depends on the handle
    // width and the style. It only has to be clearly above the starting 0.25.
    QVERIFY(sound.volume > 0.3);
}

void tst_SharedControls::recoveryPanelIdentifiersAndTexts()
{
    int runs = 0;
    plenk::GameSaveRecoveryPanel panel(u"The saved game could not be read."_s, u"solitaire"_s, [&] { ++runs; });
    QCOMPARE(panel.objectName(), u"solitaire.recovery"_s);
    QCOMPARE(panel.title(), u"Your saved game is safe here"_s);
    QCOMPARE(
        panel.findChild<QLabel *>(u"solitaire.recovery.message"_s)->text(), u"The saved game could not be read."_s);
    auto *startFresh = panel.findChild<QPushButton *>(u"solitaire.recovery.startFresh"_s);
    QCOMPARE(startFresh->text(), u"Keep a copy and start fresh…"_s);
    // Building the panel must neither open the dialog nor run the callback.
    QVERIFY(!panel.showsConfirmation());
    QCOMPARE(runs, 0);
}

void tst_SharedControls::startFreshOnlyAfterConfirm()
{
    int runs = 0;
    QWidget window;
    auto *panel = new plenk::GameSaveRecoveryPanel(
        u"m"_s, u"minesweeper"_s, [&] { ++runs; }, &window);
    window.show();
    // The second round shows that the panel can be used again after a confirmation.
    for (int round = 1; round <= 2; ++round) {
        panel->findChild<QPushButton *>(u"minesweeper.recovery.startFresh"_s)->click();
        QVERIFY(panel->showsConfirmation());
        QCOMPARE(runs, round - 1); // the button only opens the dialog
        // Fetched again in each round, so the test does not rely on the same dialog being reused.
        QMessageBox *dialog = panel->confirmation();
        QCOMPARE(dialog->text(), u"Start a fresh game?"_s);
        QCOMPARE(dialog->informativeText(),
            u"Plenk will keep a separate local copy of the saved data before saving a new game. The old game can’t be played in this version."_s);
        auto *confirm = dialog->findChild<QPushButton *>(u"minesweeper.recovery.confirm"_s);
        QCOMPARE(confirm->text(), u"Keep a copy and start fresh"_s);
        confirm->click();
        // The dialog must be gone as soon as click() returns, while the callback may come later
        // through the event loop; hence the waiting comparison next.
        QVERIFY(!panel->showsConfirmation());
        QTRY_COMPARE(runs, round);
        // QTRY_COMPARE stops at the first match, so a second queued call could still be pending.
        // Draining the queue lets it show up in the count.
        flushQueuedCalls(&window);
        QCOMPARE(runs, round); // once per confirmation
    }
}

void tst_SharedControls::cancelLeavesEverything()
{
    int runs = 0;
    QWidget window;
    auto *panel = new plenk::GameSaveRecoveryPanel(
        u"m"_s, u"solitaire"_s, [&] { ++runs; }, &window);
    window.show();
    panel->findChild<QPushButton *>(u"solitaire.recovery.startFresh"_s)->click();
    auto *cancel = panel->confirmation()->findChild<QPushButton *>(u"solitaire.recovery.cancel"_s);
    QCOMPARE(cancel->text(), u"Leave my saved game here"_s);
    cancel->click();
    QVERIFY(!panel->showsConfirmation());
    // Escape dismisses the same way.
    panel->findChild<QPushButton *>(u"solitaire.recovery.startFresh"_s)->click();
    QTest::keyClick(panel->confirmation(), Qt::Key_Escape);
    QTRY_VERIFY(!panel->showsConfirmation());
    // A callback queued by mistake would only run from the event loop, so the queue is drained
    // before the count is trusted to be zero.
    flushQueuedCalls(&window);
    QCOMPARE(runs, 0);
    QVERIFY(panel->isVisible());
}

void tst_SharedControls::ownerMayReplaceThePanelFromStartFresh()
{
    QWidget window;
    // Becomes null by itself when the panel is deleted. The callback captures it by reference, so
    // it sees the pointer assigned after the callback was created.
    QPointer<plenk::GameSaveRecoveryPanel> panel;
    int runs = 0;
    panel = new plenk::GameSaveRecoveryPanel(
        u"m"_s, u"solitaire"_s,
        [&] {
            // Counted first, because deleting the panel may also destroy this callback and its
            // captures.
            ++runs;
            delete panel; // the game screen swaps the notice for a fresh board
        },
        &window);
    window.show();
    panel->findChild<QPushButton *>(u"solitaire.recovery.startFresh"_s)->click();
    // The callback deletes the panel whose own dialog was just confirmed, so the panel must not
    // touch its members after calling it.
    panel->confirmation()->findChild<QPushButton *>(u"solitaire.recovery.confirm"_s)->click();
    QTRY_COMPARE(runs, 1);
    QVERIFY(panel.isNull());
}

QTEST_MAIN(tst_SharedControls)
#include "tst_sharedcontrols.moc"
