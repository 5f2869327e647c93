/*
 * Checks the Sounds screen against a real SoundService whose backend records its calls instead of
 * playing them. A Rig joins the two for each test, and widgets are looked up by object name, so
 * those names are part of what the tests fix. Tests click, drag or change the service directly,
 * then compare labels, switches and recorded cues. Visibility is judged relative to the module, so
 * most tests never open a window; the fade test does, because it needs a running animation.
 */
#include "sound/views/SoundsModule.h"

#include "sound/views/AmbientLayerRow.h"

#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/SymbolView.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using plenk::AmbientTrack;
using plenk::InteractionSound;
using plenk::SoundService;
using plenk::SoundsModule;
using plenk::SpacePreset;

namespace {

// Declared so that destruction runs from the module to the service and then to the defaults and
// the call list. The backend pointer does not own anything: the service holds the backend, so the
// pointer is good only while sound lives.
struct Rig {
    std::unique_ptr<plenk::platform::UserDefaults> defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    RecordingSoundBackend *backend = nullptr;
    std::unique_ptr<SoundService> sound;
    int changeSpaceRequests = 0;
    std::unique_ptr<SoundsModule> module;

    explicit Rig(int cueCount = 5)
    {
        auto recording = std::make_unique<RecordingSoundBackend>(&calls);
        backend = recording.get();
        // Set before the service takes the backend, so whatever the service reads while it is
        // being built already sees this count.
        backend->cueCount = cueCount;
        sound = std::make_unique<SoundService>(*defaults, std::move(recording));
        sound->selectSpace(SpacePreset::morningCafe, false);
        module = std::make_unique<SoundsModule>(*sound, [this] { ++changeSpaceRequests; });
        // Forgets the calls made while building, so cue lists in the tests begin empty.
        calls.clear();
    }
    template<typename T> T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    // Works on a module that was never shown, because isVisibleTo asks whether the widget would be
    // visible if the module were. A widget that does not exist counts as not shown, unlike in
    // find(), which ends the run.
    [[nodiscard]] bool shows(const QString &name) const
    {
        auto *widget = module->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(module.get());
    }
    [[nodiscard]] QCheckBox *layer(AmbientTrack track) const
    {
        return find<QCheckBox>(u"sounds.layer."_qs + plenk::rawValue(track));
    }
    // Keeps the order of the cues and leaves out other backend calls, so comparing with a whole
    // list also proves that no extra cue played.
    [[nodiscard]] QStringList cues() const { return calls.filter(u"play("_qs); }
};

// Compared character by character with the labels, so the curly apostrophes count too.
const QString mutedLine = u"Sounds are muted. Unmute when you’d like to try them."_qs;
const QString collectionMissing = u"The sound collection couldn’t be loaded. Try reopening Plenk."_qs;
const QString cueRefused = u"That sound couldn’t be played. Try another preview."_qs;

} // namespace

class tst_SoundsModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshSpaceShowsItsDefaultLayer();
    void fourthLayerIsRefusedWithTheNotice();
    void layerLevelWritesEveryStepSilently();
    void overallVolumeSliderAndSwitches();
    void previewsAndStatusLine_data();
    void previewsAndStatusLine();
    void previewPlaysItsCue();
    void spaceChangeFollowsEverywhere();
    void resetAndChangeSpace();
    void reduceMotionSkipsTheLevelFade();
};

void tst_SoundsModule::freshSpaceShowsItsDefaultLayer()
{
    Rig rig;
    QCOMPARE(rig.text(u"sounds.ambientTrack"_qs), u"Café hush"_qs);
    QCOMPARE(rig.text(u"sounds.layerCount"_qs), u"1 / 3 layers"_qs);
    QCOMPARE(rig.find<QLabel>(u"sounds.layerCount"_qs)->accessibleDescription(), u"1 of 3"_qs);
    QCOMPARE(rig.text(u"sounds.ambientStatus"_qs), u"Your selected ambience is playing."_qs);
    QCOMPARE(rig.find<QLabel>(u"sounds.ambientStatus"_qs)->accessibleDescription(), u"Ambience playing"_qs);
    QVERIFY(!rig.shows(u"sounds.mixerNotice"_qs));
    QVERIFY(!rig.shows(u"sounds.ambientIssue"_qs));

    // Exactly one layer starts switched on. Each row shows either its level slider or its off
    // label, never both, and the two checks below pin that for every track.
    for (const AmbientTrack track : plenk::allAmbientTracks) {
        const QString name = plenk::rawValue(track);
        const bool isDefault = track == AmbientTrack::cafeMurmur;
        QCOMPARE(rig.layer(track)->isChecked(), isDefault);
        QCOMPARE(rig.shows(u"sounds.layerVolume."_qs + name), isDefault);
        QCOMPARE(rig.shows(u"sounds.layerOff."_qs + name), !isDefault);
        QCOMPARE(rig.layer(track)->accessibleDescription(),
            isDefault ? u"Remove this layer from your mix."_qs
                      : u"Add this layer to your mix. Up to three at a time."_qs);
        // A rule under every row but the last.
        QCOMPARE(
            rig.module->findChild<QWidget *>(u"sounds.separator."_qs + name) != nullptr, track != AmbientTrack::vinyl);
    }
    QCOMPARE(rig.text(u"sounds.layerVolume.cafeMurmur.value"_qs), u"70%"_qs);
    // Layer levels use the same thousandths as the volume: 700 is 0.7, shown as 70%.
    QCOMPARE(rig.find<QSlider>(u"sounds.layerVolume.cafeMurmur"_qs)->value(), 700);
}

void tst_SoundsModule::fourthLayerIsRefusedWithTheNotice()
{
    Rig rig;
    rig.layer(AmbientTrack::rain)->click();
    // The switch's label flips it too.
    QTest::mouseClick(rig.find<QWidget>(u"sounds.layerLabel.thunder"_qs), Qt::LeftButton);
    // The default layer plus rain and thunder fills the mix of three. The two equal cues show that
    // a click on the label plays the same cue as a click on the switch.
    QCOMPARE(rig.cues(), QStringList({u"play(toggle)"_qs, u"play(toggle)"_qs}));
    QCOMPARE(rig.text(u"sounds.layerCount"_qs), u"3 / 3 layers"_qs);
    QCOMPARE(rig.text(u"sounds.ambientTrack"_qs), u"Café hush + Window rain + Distant thunder"_qs);
    QCOMPARE(rig.layer(AmbientTrack::fire)->accessibleDescription(),
        u"Your mix has three layers. Turn one off before adding this one."_qs);
    // The full mix leaves the switch enabled on purpose: a disabled one would swallow the click,
    // and the notice explaining the refusal could not appear.
    QVERIFY(rig.layer(AmbientTrack::fire)->isEnabled());
    rig.calls.clear();

    rig.layer(AmbientTrack::fire)->click();
    // A click flips a checkbox by itself, so this shows that the refused switch is put back to
    // match the service.
    QVERIFY(!rig.layer(AmbientTrack::fire)->isChecked());
    QVERIFY(!rig.sound->isLayerEnabled(AmbientTrack::fire));
    QVERIFY(rig.shows(u"sounds.mixerNotice"_qs));
    QCOMPARE(rig.text(u"sounds.mixerNotice"_qs), u"Your mix has three layers. Turn one off to make room."_qs);
    QVERIFY(rig.cues().isEmpty());
    QVERIFY(!rig.shows(u"sounds.layerVolume.fire"_qs));

    // Turning one off makes room again and clears the notice.
    rig.layer(AmbientTrack::rain)->click();
    QVERIFY(!rig.shows(u"sounds.mixerNotice"_qs));
    QCOMPARE(rig.layer(AmbientTrack::fire)->accessibleDescription(),
        u"Add this layer to your mix. Up to three at a time."_qs);
}

void tst_SoundsModule::layerLevelWritesEveryStepSilently()
{
    Rig rig;
    auto *slider = rig.find<QSlider>(u"sounds.layerVolume.cafeMurmur"_qs);
    QSignalSpy mixes(rig.sound.get(), &SoundService::mixesChanged);
    slider->setSliderDown(true);
    slider->setValue(500);
    slider->setValue(290);
    slider->setSliderDown(false);
    // One signal for each of the positions 500 and 290; the release adds neither a write nor a
    // cue, unlike the overall volume slider.
    QCOMPARE(mixes.size(), 2);
    QCOMPARE(rig.sound->currentMix().level(AmbientTrack::cafeMurmur), 0.29);
    QCOMPARE(rig.text(u"sounds.layerVolume.cafeMurmur.value"_qs), u"29%"_qs);
    QVERIFY(rig.cues().isEmpty());

    // A level written elsewhere moves the knob without writing back.
    rig.sound->setLayerVolume(AmbientTrack::cafeMurmur, 0.355);
    QCOMPARE(slider->value(), 355);
    QCOMPARE(rig.text(u"sounds.layerVolume.cafeMurmur.value"_qs), u"35%"_qs);
    // Only the direct setLayerVolume call adds to the count. The knob moving to 355 sends nothing
    // back, and 0.355 is cut to 35%, not rounded.
    QCOMPARE(mixes.size(), 3);
}

void tst_SoundsModule::overallVolumeSliderAndSwitches()
{
    Rig rig;
    rig.sound->setVolume(0.29);
    QCOMPARE(rig.text(u"sounds.volume.value"_qs), u"29%"_qs);
    rig.calls.clear();

    auto *slider = rig.find<QSlider>(u"sounds.volume"_qs);
    QSignalSpy writes(rig.sound.get(), &SoundService::volumeChanged);
    slider->setSliderDown(true);
    slider->setValue(400);
    slider->setValue(450);
    // Nothing plays during the drag, though both positions are written. The single cue comes with
    // the release.
    QCOMPARE(rig.cues(), QStringList());
    slider->setSliderDown(false);
    QCOMPARE(writes.size(), 2);
    QCOMPARE(rig.sound->volume(), 0.45);
    QCOMPARE(rig.cues(), QStringList {u"play(buttonPress)"_qs});
    rig.calls.clear();

    auto *ambience = rig.find<QCheckBox>(u"sounds.ambientEnabled"_qs);
    QVERIFY(ambience->isChecked());
    ambience->click();
    QVERIFY(!rig.sound->isAmbientEnabled());
    QCOMPARE(rig.cues(), QStringList {u"play(toggle)"_qs});
    QCOMPARE(rig.text(u"sounds.ambientStatus"_qs), u"Your mix is saved. Turn ambience on in Sounds to hear it."_qs);

    auto *mute = rig.find<QCheckBox>(u"sounds.mute"_qs);
    mute->click();
    QVERIFY(rig.sound->isMuted());
    // Unmuting through the service, not the switch, checks that the switch follows changes made
    // elsewhere.
    rig.sound->setMuted(false);
    QVERIFY(!mute->isChecked());
}

// The rows fix which line wins when several reasons apply: a refused preview comes before muted,
// and missing cue files also come before muted. An empty identifier means that none of the five
// lines may show.
void tst_SoundsModule::previewsAndStatusLine_data()
{
    QTest::addColumn<int>("cueCount");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("interactionVolume");
    QTest::addColumn<bool>("refusedPreview");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("line");

    QTest::newRow("all playable") << 5 << false << 0.35 << 1.0 << false << true << QString() << QString();
    // A partly filled collection of 3 still leaves every preview enabled; only a count of 0
    // disables them all.
    QTest::newRow("some cues missing") << 3 << false << 0.35 << 1.0 << false << true << QString() << QString();
    QTest::newRow("muted") << 5 << true << 0.35 << 1.0 << false << false << u"sounds.cuesMuted"_qs << mutedLine;
    QTest::newRow("playback issue before muted")
        << 5 << true << 0.35 << 1.0 << true << false << u"sounds.playbackIssue"_qs << cueRefused;
    QTest::newRow("interaction sounds off")
        << 5 << false << 0.35 << 0.0 << false << false << u"sounds.interactionsOff"_qs
        << u"Interaction sounds are off. Your ambience and Focus completion setting are unchanged."_qs;
    QTest::newRow("volume zero") << 5 << false << 0.0 << 1.0 << false << false << u"sounds.cuesVolumeZero"_qs
                                 << u"Raise the volume a little to try a sound."_qs;
    QTest::newRow("no cue files") << 0 << false << 0.35 << 1.0 << false << false << u"sounds.status"_qs
                                  << collectionMissing;
    QTest::newRow("no cue files, muted") << 0 << true << 0.35 << 1.0 << false << false << u"sounds.status"_qs
                                         << collectionMissing;
}

void tst_SoundsModule::previewsAndStatusLine()
{
    QFETCH(int, cueCount);
    QFETCH(bool, muted);
    QFETCH(double, volume);
    QFETCH(double, interactionVolume);
    QFETCH(bool, refusedPreview);
    QFETCH(bool, enabled);
    QFETCH(QString, identifier);
    QFETCH(QString, line);

    Rig rig(cueCount);
    // The refusal has to come first, while the previews are still enabled: once the sound is muted
    // the button is disabled and click() does nothing. The issue must then survive the level and
    // mute changes below.
    if (refusedPreview) {
        rig.backend->playAnswer = false;
        rig.find<QAbstractButton>(u"sounds.cue.success"_qs)->click();
    }
    rig.sound->setVolume(volume);
    rig.sound->setInteractionVolume(interactionVolume);
    rig.sound->setMuted(muted);

    for (const InteractionSound cue : plenk::allInteractionSounds)
        QCOMPARE(rig.find<QAbstractButton>(u"sounds.cue."_qs + plenk::rawValue(cue))->isEnabled(), enabled);
    // At most one line may show at a time, so each of the others is checked to be hidden, with its
    // name printed on failure.
    for (const QString &other : {u"sounds.playbackIssue"_qs, u"sounds.status"_qs, u"sounds.cuesMuted"_qs,
             u"sounds.interactionsOff"_qs, u"sounds.cuesVolumeZero"_qs}) {
        if (other != identifier)
            QVERIFY2(!rig.shows(other), qPrintable(other));
    }
    if (!identifier.isEmpty()) {
        QVERIFY(rig.shows(identifier));
        QCOMPARE(rig.text(identifier), line);
    }

    // Restoring the levels brings the previews back unless the cue files are missing.
    rig.sound->setMuted(false);
    rig.sound->setVolume(0.5);
    rig.sound->setInteractionVolume(1.0);
    // Tells a passing cause from a lasting one: muted or zero levels clear here, but with a
    // cueCount of 0 the preview stays disabled.
    QCOMPARE(rig.find<QAbstractButton>(u"sounds.cue.toggle"_qs)->isEnabled(), cueCount > 0);
}

void tst_SoundsModule::previewPlaysItsCue()
{
    Rig rig;
    rig.backend->playAnswer = false;
    rig.find<QAbstractButton>(u"sounds.cue.panelOpen"_qs)->click();
    QVERIFY(rig.shows(u"sounds.playbackIssue"_qs));

    // The backend now accepts, so the next preview must both play and clear the issue left by the
    // refused one, even though it is a different cue.
    rig.backend->playAnswer = true;
    rig.calls.clear();
    rig.find<QAbstractButton>(u"sounds.cue.panelClose"_qs)->click();
    QCOMPARE(rig.cues(), QStringList {u"play(panelClose)"_qs});
    QCOMPARE(rig.sound->lastPlayedSound(), std::optional(InteractionSound::panelClose));
    QVERIFY(!rig.shows(u"sounds.playbackIssue"_qs));
    QCOMPARE(rig.find<QAbstractButton>(u"sounds.cue.panelClose"_qs)->accessibleName(), u"Preview Panel closes"_qs);
}

void tst_SoundsModule::spaceChangeFollowsEverywhere()
{
    Rig rig;
    rig.layer(AmbientTrack::fire)->click();
    rig.sound->selectSpace(SpacePreset::rainyWindow, true);

    QCOMPARE(rig.text(u"sounds.spaceTitle"_qs), plenk::title(SpacePreset::rainyWindow));
    QCOMPARE(rig.text(u"sounds.ambientTrack"_qs), u"Window rain"_qs);
    QCOMPARE(rig.text(u"sounds.layerCount"_qs), u"1 / 3 layers"_qs);
    QVERIFY(rig.layer(AmbientTrack::rain)->isChecked());
    QVERIFY(!rig.layer(AmbientTrack::fire)->isChecked());
    auto *panel = rig.find<QWidget>(u"sounds.atmosphere"_qs);
    // Looks only at direct children, so a symbol nested deeper in the panel cannot be picked up in
    // place of the panel's own.
    auto *symbol = panel->findChild<plenk::SymbolView *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(symbol->symbol(), plenk::symbolName(SpacePreset::rainyWindow));

    // The first Space kept its own mix.
    rig.sound->selectSpace(SpacePreset::morningCafe, false);
    QVERIFY(rig.layer(AmbientTrack::fire)->isChecked());
    // The default layer and the fire added before the switch make two, so the visit to the other
    // Space changed nothing here.
    QCOMPARE(rig.text(u"sounds.layerCount"_qs), u"2 / 3 layers"_qs);
}

void tst_SoundsModule::resetAndChangeSpace()
{
    Rig rig;
    rig.layer(AmbientTrack::waves)->click();
    // Removes the toggle cue of the click above, leaving the reset's own cue as the only one to
    // compare.
    rig.calls.clear();
    rig.find<QAbstractButton>(u"sounds.resetMix"_qs)->click();
    QCOMPARE(rig.text(u"sounds.layerCount"_qs), u"1 / 3 layers"_qs);
    QVERIFY(!rig.layer(AmbientTrack::waves)->isChecked());
    QCOMPARE(rig.cues(), QStringList {u"play(buttonPress)"_qs});

    rig.find<QAbstractButton>(u"sounds.changeSpace"_qs)->click();
    QCOMPARE(rig.changeSpaceRequests, 1);
}

void tst_SoundsModule::reduceMotionSkipsTheLevelFade()
{
    Rig rig;
    plenk::ui::Environment environment;
    environment.attachTo(rig.module.get());
    rig.module->resize(900, 1400);
    rig.module->show();
    // Waits until the window is really on screen, so that the fade is tested on a visible row.
    QVERIFY(QTest::qWaitForWindowExposed(rig.module.get()));
    auto *row = rig.module->layerRow(AmbientTrack::keyboard);

    rig.layer(AmbientTrack::keyboard)->click();
    // Read straight after the click, before the event loop runs again, so the fade must start
    // within the click itself. The next line then waits for it to end, so the second half begins
    // at rest.
    QVERIFY(row->isAnimating());
    QTRY_VERIFY(!row->isAnimating());

    environment.setReduceMotion(true);
    // This second click turns the layer off. With reduced motion the row must reach its final
    // state at once, so the off label is checked without waiting.
    rig.layer(AmbientTrack::keyboard)->click();
    QVERIFY(!row->isAnimating());
    QVERIFY(rig.shows(u"sounds.layerOff.keyboard"_qs));
}

QTEST_MAIN(tst_SoundsModule)
#include "tst_soundsmodule.moc"
