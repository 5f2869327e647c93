/*
 * Checks that the sound controls and a real SoundService stay in step in both directions. Each
 * test builds its own Rig, then acts on a widget and reads the service, or changes the service and
 * reads the widgets. The service runs on in-memory defaults and a backend that appends its calls
 * to a string list, so a cue shows up as an entry such as play(toggle) and no audio device is
 * needed. Volume tests also spy on volumeChanged, which separates the number of writes from the
 * number of cues.
 */
#include "sound/views/QuickSoundControls.h"

#include "sound/RecordingSoundBackend.h"

#include "sound/SoundService.h"
#include "platform/UserDefaults.h"
#include "ui/views/RetroButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using plenk::QuickSoundControls;
using plenk::SoundService;

namespace {

// Member order matters: members are destroyed in reverse, so the controls go before the service
// they were given, and the service before the defaults and the call list its backend writes to.
// The callback captures this, so a Rig must stay where it was built.
struct Rig {
    std::unique_ptr<plenk::platform::UserDefaults> defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    std::unique_ptr<SoundService> sound;
    int opened = 0;
    std::unique_ptr<QuickSoundControls> controls;

    Rig()
    {
        sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
        sound->selectSpace(plenk::SpacePreset::morningCafe, false);
        controls = std::make_unique<QuickSoundControls>(*sound, [this] { ++opened; });
        // Drops what the setup itself recorded, so a test sees only the calls it causes.
        calls.clear();
    }
    template<typename T> T *find(const QString &name) const
    {
        // A missing widget ends the whole run through qFatal, so callers can use the result
        // without a null check.
        auto *widget = controls->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    // Counts entries equal to the full text, so toggle matches play(toggle) and nothing longer.
    [[nodiscard]] qsizetype cues(const QString &cue) const { return calls.count(u"play("_qs + cue + u')'); }
};

} // namespace

class tst_QuickSoundControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void muteButtonFollowsAndToggles();
    void statusLinkShowsTheStatusAndOpensSounds();
    void percent_data();
    void percent();
    void sliderWritesEveryStepAndCuesOnceOnRelease();
    void keyboardStepIsAFinishedChange();
    void serviceChangesMoveTheSliderWithoutWritingBack();
};

void tst_QuickSoundControls::muteButtonFollowsAndToggles()
{
    Rig rig;
    auto *mute = rig.find<plenk::RetroButton>(u"shell.sound.mute"_qs);
    QCOMPARE(mute->symbol(), u"speaker.wave.2"_qs);
    QCOMPARE(mute->accessibleName(), u"Mute all sounds"_qs);

    mute->click();
    QVERIFY(rig.sound->isMuted());
    QCOMPARE(mute->symbol(), u"speaker.slash"_qs);
    QCOMPARE(mute->accessibleName(), u"Unmute all sounds"_qs);
    QCOMPARE(mute->toolTip(), u"Unmute all sounds"_qs);
    QCOMPARE(mute->accessibleDescription(), u"Muted"_qs);
    QCOMPARE(rig.find<QAbstractButton>(u"shell.sound.status"_qs)->text(), u"All sounds muted"_qs);
    QCOMPARE(rig.cues(u"toggle"_qs), 0);

    // Unmuting plays the service's toggle cue, and only that one.
    mute->click();
    QVERIFY(!rig.sound->isMuted());
    QCOMPARE(mute->accessibleDescription(), u"Unmuted"_qs);
    // The list has not been cleared since the Rig was built, so this one entry also proves that
    // muting played nothing.
    QCOMPARE(rig.calls.filter(u"play("_qs), QStringList {u"play(toggle)"_qs});

    // A change made elsewhere shows too.
    rig.sound->setMuted(true);
    QCOMPARE(mute->symbol(), u"speaker.slash"_qs);
}

void tst_QuickSoundControls::statusLinkShowsTheStatusAndOpensSounds()
{
    Rig rig;
    auto *status = rig.find<QAbstractButton>(u"shell.sound.status"_qs);
    QCOMPARE(status->text(), u"Ambience playing"_qs);
    QCOMPARE(status->accessibleName(), u"Open Sounds"_qs);

    rig.sound->setAmbientEnabled(false);
    QCOMPARE(status->text(), u"Ambience off"_qs);
    QCOMPARE(status->accessibleDescription(), u"Your mix is saved. Turn ambience on in Sounds to hear it."_qs);
    QCOMPARE(status->toolTip(),
        u"Your mix is saved. Turn ambience on in Sounds to hear it. Open Sounds to adjust your mix."_qs);

    status->click();
    QCOMPARE(rig.opened, 1);
}

void tst_QuickSoundControls::percent_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("shown");
    QTest::newRow("truncated, not rounded") << 0.355 << u"35%"_qs;
    // The double product 0.29 * 100 falls just below 29, so plain truncation would show 28%. The
    // row above still demands truncation: 0.355 gives 35%, not 36%.
    QTest::newRow("binary value below the decimal") << 0.29 << u"29%"_qs;
    QTest::newRow("zero reads as a number") << 0.0 << u"0%"_qs;
    QTest::newRow("full") << 1.0 << u"100%"_qs;
}

void tst_QuickSoundControls::percent()
{
    QFETCH(double, volume);
    QFETCH(QString, shown);
    Rig rig;
    rig.sound->setVolume(volume);
    QCOMPARE(rig.find<QLabel>(u"shell.sound.volume.value"_qs)->text(), shown);
}

void tst_QuickSoundControls::sliderWritesEveryStepAndCuesOnceOnRelease()
{
    Rig rig;
    // Starts the slider at 200, away from the first dragged position, so that each of the four
    // positions 300, 400, 500 and 600 is a real change and gives one write.
    rig.sound->setVolume(0.2);
    rig.calls.clear();
    auto *slider = rig.find<QSlider>(u"shell.sound.volume"_qs);
    QSignalSpy writes(rig.sound.get(), &SoundService::volumeChanged);

    slider->setSliderDown(true);
    for (int position = 300; position <= 600; position += 100)
        slider->setValue(position);
    QCOMPARE(writes.size(), 4);
    // The second write comes from position 400, since the slider counts in thousandths of the
    // volume.
    QCOMPARE(writes.at(1).at(0).toDouble(), 0.4);
    QCOMPARE(rig.sound->volume(), 0.6);
    QCOMPARE(rig.defaults->numberValue(SoundService::volumeKey), std::optional<double>(0.6));
    QCOMPARE(rig.cues(u"buttonPress"_qs), 0); // starting and moving play nothing

    slider->setSliderDown(false);
    QCOMPARE(rig.cues(u"buttonPress"_qs), 1);
    QCOMPARE(writes.size(), 4);
}

void tst_QuickSoundControls::keyboardStepIsAFinishedChange()
{
    Rig rig;
    rig.sound->setVolume(0.5);
    rig.calls.clear();
    auto *slider = rig.find<QSlider>(u"shell.sound.volume"_qs);
    // A key press has no release to wait for, so the step must write and cue at once. One step is
    // 10 positions: 500 becomes 510, or 0.51.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(rig.sound->volume(), 0.51);
    QCOMPARE(rig.cues(u"buttonPress"_qs), 1);
    QCOMPARE(rig.find<QLabel>(u"shell.sound.volume.value"_qs)->text(), u"51%"_qs);
}

void tst_QuickSoundControls::serviceChangesMoveTheSliderWithoutWritingBack()
{
    Rig rig;
    auto *slider = rig.find<QSlider>(u"shell.sound.volume"_qs);
    QSignalSpy writes(rig.sound.get(), &SoundService::volumeChanged);
    rig.sound->setVolume(0.8);
    QCOMPARE(slider->value(), 800);
    // The single signal is the one from setVolume itself. The slider is not held down here, as
    // with a key press, yet moving it from the service must not count as a finished change and
    // play a cue.
    QCOMPARE(writes.size(), 1);
    QVERIFY(rig.calls.filter(u"play("_qs).isEmpty());
}

QTEST_MAIN(tst_QuickSoundControls)
#include "tst_quicksoundcontrols.moc"
