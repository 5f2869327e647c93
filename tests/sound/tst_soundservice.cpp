/*
 * Drives SoundService from outside and checks it by three traces: the ordered log of calls its
 * backend receives, the values left in the settings store, and the signals it emits. A test
 * normally builds a Rig, starts it, acts on the service and takes the log, so that each check sees
 * only the calls since the previous one. Backend answers, late layer failures and preview wakes
 * are set off by hand, which keeps those paths free of real time and real audio. Only the last
 * clock test waits on the event loop.
 */
#include "sound/SoundService.h"

#include "RecordingSoundBackend.h"

#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using plenk::AmbientMix;
using plenk::AmbientStatus;
using plenk::AmbientStatusInputs;
using plenk::AmbientTrack;
using plenk::InteractionSound;
using plenk::SoundService;
using plenk::SpacePreset;
using plenk::WelcomeDraft;

// Lets the struct travel as a test column: QTest passes row values through the meta-type system.
Q_DECLARE_METATYPE(plenk::AmbientStatusInputs)

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The settings keys that emptySettingsGiveDefaultsAndWriteNothing expects to be absent after a
// plain start.
const QStringList soundKeys {SoundService::mutedKey, SoundService::volumeKey, SoundService::interactionVolumeKey,
    SoundService::ambientEnabledKey, SoundService::mixesKey};

// One service over a recording backend and a hand-driven preview clock.
struct Rig {
    // Member order matters. The service is declared last and so destroyed first, while the
    // settings it refers to and the call log and wait list that its backend and clock point to are
    // still alive.
    std::unique_ptr<plenk::platform::UserDefaults> defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    std::vector<std::shared_ptr<ManualPreviewClock::Wait>> waits;
    // Not owned: the service holds the backend, so this pointer is valid only from start() until
    // the service is reset.
    RecordingSoundBackend *backend = nullptr;
    std::unique_ptr<SoundService> service;

    void start()
    {
        // The raw pointer has to be taken before the move, since afterwards the unique_ptr no
        // longer holds the backend. The 6.0 is the preview length in seconds, read back later from
        // the recorded wait.
        auto recording = std::make_unique<RecordingSoundBackend>(&calls);
        backend = recording.get();
        service = std::make_unique<SoundService>(
            *defaults, std::move(recording), 6.0, std::make_unique<ManualPreviewClock>(&waits));
    }
    // Started, the Space restored as at start-up, and the log cleared.
    void startPlaying(SpacePreset space = SpacePreset::morningCafe)
    {
        // Passing false selects the Space without a cue. Clearing the log removes the start-up
        // levels and the first setAmbient, so tests begin with an empty log and the ambience
        // already playing.
        start();
        service->selectSpace(space, false);
        calls.clear();
    }
    // Hands over the log and leaves it empty in one step; reading calls directly keeps the entries
    // for a later check.
    QStringList takeCalls() { return std::exchange(calls, {}); }
};

// Builds a mix in its stored form: an array of enabled track names and a map of levels. The map
// may leave out an enabled track, which then has no level of its own.
QCborMap storedMix(std::initializer_list<const char16_t *> enabled, QCborMap volumes = {})
{
    QCborArray names;
    for (const char16_t *name : enabled)
        names.append(QString::fromUtf16(name));
    QCborMap form;
    form.insert(QStringLiteral("enabled"), names);
    form.insert(QStringLiteral("volumes"), volumes);
    return form;
}

} // namespace

class tst_SoundService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lostOutputIsSaidAndReturnResumesTheAmbience();
    void emptySettingsGiveDefaultsAndWriteNothing();
    void storedSettings_data();
    void storedSettings();
    void storedMixes();
    void volumeWrites();
    void muteAndAmbienceSwitch();
    void writesDuringAWelcomeCommitAreHeldBack();
    void layerSwitching();
    void layerLevelsAndReset();
    void failedLayersAreNamedInCaseOrder();
    void failureReportsThatNoLongerApply();
    void statusRules_data();
    void statusRules();
    void statusFollowsTheService();
    void suspendAndSpaceSelection();
    void previewReplacedGivesTheNewOneItsFullTime();
    void previewThatCannotPlay();
    void commitWelcome();
    void cues();
    void silentBackend();
    void percentReadout_data();
    void percentReadout();
    void bootTimeWait();
};

void tst_SoundService::emptySettingsGiveDefaultsAndWriteNothing()
{
    Rig rig;
    rig.start();
    SoundService &sound = *rig.service;
    QCOMPARE(sound.isMuted(), false);
    QCOMPARE(sound.volume(), 0.35);
    QCOMPARE(sound.interactionVolume(), 1.0);
    QCOMPARE(sound.isAmbientEnabled(), true);
    QCOMPARE(sound.selectedSpace(), SpacePreset::morningCafe);
    for (const SpacePreset space : plenk::allSpacePresets)
        QCOMPARE(sound.mixes().at(space), AmbientMix::defaultMix(space));
    // The café Space has one layer at 0.7, the level that later tests see as cafeMurmur=0.7 in the
    // log.
    QCOMPARE(sound.currentMix().layers(), (std::vector<plenk::AmbientLayer> {{AmbientTrack::cafeMurmur, 0.7}}));
    // Defaults must stay unwritten, so that an absent key continues to mean that nothing was
    // chosen.
    for (const QString &key : soundKeys)
        QVERIFY2(!rig.defaults->contains(key), qPrintable(key));
    // The backend hears the levels, and no ambience starts before a Space is selected.
    QCOMPARE(rig.calls, (QStringList {u"setMuted(false)"_qs, u"setVolume(0.35)"_qs, u"setInteractionVolume(1)"_qs}));
}

// Each row stores one raw value under one key and names the property that shows how it was read.
// Wrong types and non-finite numbers fall back to the default, while finite numbers out of range
// are clamped.
void tst_SoundService::storedSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    const QString volume = SoundService::volumeKey;
    const QString interaction = SoundService::interactionVolumeKey;
    QTest::newRow("volume text") << volume << QCborValue(u"loud"_qs) << u"volume"_qs << QVariant(0.35);
    QTest::newRow("volume above one") << volume << QCborValue(1.7) << u"volume"_qs << QVariant(1.0);
    QTest::newRow("volume below zero") << volume << QCborValue(-0.2) << u"volume"_qs << QVariant(0.0);
    // Not a number gives the default 0.35; it has no nearest end of the range to be clamped to.
    QTest::newRow("volume not a number") << volume << QCborValue(notANumber) << u"volume"_qs << QVariant(0.35);
    // A stored true reads as the number 1, unlike text, which falls back to the default.
    QTest::newRow("volume boolean") << volume << QCborValue(true) << u"volume"_qs << QVariant(1.0);
    // An integer is accepted as a level, and 0 is a real choice that must not be mistaken for a
    // missing value.
    QTest::newRow("volume integer") << volume << QCborValue(0) << u"volume"_qs << QVariant(0.0);
    QTest::newRow("interaction boolean") << interaction << QCborValue(true) << u"interactionVolume"_qs << QVariant(1.0);
    QTest::newRow("interaction inside") << interaction << QCborValue(0.4) << u"interactionVolume"_qs << QVariant(0.4);
    QTest::newRow("interaction above one") << interaction << QCborValue(3) << u"interactionVolume"_qs << QVariant(1.0);
    // Negative infinity gives the default 1.0. Clamping it would have given 0, so this row shows
    // that the finite check comes before the clamp.
    QTest::newRow("interaction infinite")
        << interaction << QCborValue(-infinity) << u"interactionVolume"_qs << QVariant(1.0);
    QTest::newRow("ambience text") << SoundService::ambientEnabledKey << QCborValue(u"no"_qs) << u"isAmbientEnabled"_qs
                                   << QVariant(true);
    QTest::newRow("ambience off") << SoundService::ambientEnabledKey << QCborValue(false) << u"isAmbientEnabled"_qs
                                  << QVariant(false);
    QTest::newRow("muted") << SoundService::mutedKey << QCborValue(true) << u"isMuted"_qs << QVariant(true);
    // Text does not count as true, so the service starts unmuted.
    QTest::newRow("muted as text") << SoundService::mutedKey << QCborValue(u"yes"_qs) << u"isMuted"_qs
                                   << QVariant(false);
}

void tst_SoundService::storedSettings()
{
    QFETCH(QString, key);
    QFETCH(QCborValue, stored);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    Rig rig;
    // The value has to be in the store before start(), because the service is built there and
    // takes its settings from it.
    rig.defaults->setValue(key, stored);
    rig.start();
    // Reading through the property system lets one body serve levels and switches alike, and also
    // checks that the properties exist under these names.
    QCOMPARE(rig.service->property(property.toLatin1().constData()), expected);
    QCOMPARE(rig.defaults->value(key), stored); // a fallback is never written back at start-up
}

void tst_SoundService::storedMixes()
{
    // Three entries are stored: a valid one, one without the expected fields, and one for a Space
    // that does not exist. A bad entry must cost only itself, not the neighbouring mixes.
    Rig rig;
    QCborMap rainyLevels;
    rainyLevels.insert(u"thunder"_qs, 0.25);
    QCborMap mixes;
    mixes.insert(u"rainyWindow"_qs, storedMix({u"rain", u"thunder"}, rainyLevels));
    mixes.insert(u"midnightDesk"_qs, QCborMap()); // unreadable
    mixes.insert(u"elsewhere"_qs, storedMix({u"fire"}));
    rig.defaults->setValue(SoundService::mixesKey, mixes);
    rig.start();
    const auto &read = rig.service->mixes();
    // Rain was stored without a level and must stay that way in the mix; only thunder carries its
    // own 0.25.
    QCOMPARE(read.at(SpacePreset::rainyWindow),
        AmbientMix({AmbientTrack::rain, AmbientTrack::thunder}, {{AmbientTrack::thunder, 0.25}}));
    QCOMPARE(read.at(SpacePreset::morningCafe), AmbientMix::defaultMix(SpacePreset::morningCafe));
    QCOMPARE(read.at(SpacePreset::midnightDesk), AmbientMix::defaultMix(SpacePreset::midnightDesk));
    QCOMPARE(read.at(SpacePreset::stillwater), AmbientMix::defaultMix(SpacePreset::stillwater));
    // Reading leaves the store as it was, bad entries included; they are replaced only when a mix
    // is saved.
    QCOMPARE(rig.defaults->value(SoundService::mixesKey), QCborValue(mixes));

    // The next save replaces the unreadable entry and drops the unknown one.
    rig.service->selectSpace(SpacePreset::midnightDesk, false);
    QVERIFY(rig.service->setLayer(AmbientTrack::fire, true));
    const QCborMap saved = rig.defaults->dictionaryValue(SoundService::mixesKey).value();
    // Three entries become four: elsewhere goes, while morningCafe and stillwater come in with
    // their defaults. A save writes the mixes of the other Spaces too, not just the edited one.
    QCOMPARE(saved.size(), 4);
    // Fire was added to the default desk hum, because the unreadable entry had fallen back to the
    // default mix. Switching a layer on stores no level, hence the empty map.
    QCOMPARE(AmbientMix::fromStoredForm(saved.value(u"midnightDesk"_qs)),
        std::optional(AmbientMix({AmbientTrack::deskHum, AmbientTrack::fire}, {})));
    QCOMPARE(
        AmbientMix::fromStoredForm(saved.value(u"rainyWindow"_qs)), std::optional(read.at(SpacePreset::rainyWindow)));
}

void tst_SoundService::volumeWrites()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;
    QSignalSpy changed(&sound, &SoundService::volumeChanged);

    // The value equals the default in force, so the write is dropped entirely: no backend call, no
    // stored key and no signal.
    sound.setVolume(0.35);
    QCOMPARE(rig.takeCalls(), QStringList());
    QVERIFY(!rig.defaults->contains(SoundService::volumeKey));
    QCOMPARE(changed.size(), 0);

    sound.setVolume(0.5);
    // The new volume reaches the backend first, then the ambience is applied again with the 1.6
    // fade.
    QCOMPARE(rig.takeCalls(), (QStringList {u"setVolume(0.5)"_qs, u"setAmbient(cafeMurmur=0.7; 1.6)"_qs}));
    QCOMPARE(rig.defaults->value(SoundService::volumeKey), QCborValue(0.5));

    // An unusable value returns the volume to its default, and this time 0.35 is stored, because
    // it differs from the 0.5 in force.
    sound.setVolume(notANumber);
    QCOMPARE(sound.volume(), 0.35);
    QCOMPARE(rig.defaults->value(SoundService::volumeKey), QCborValue(0.35));
    // Two changes were made: 0.35 to 0.5, then back to 0.35. The first write of 0.35 does not
    // count.
    QCOMPARE(changed.size(), 2);

    sound.setVolume(0.0);
    // Only the last entry is checked, as the log still holds the calls from the previous write.
    // Volume zero stops the ambience at once, without a fade.
    QCOMPARE(rig.takeCalls().last(), u"stopAmbient(now)"_qs);

    // Infinity falls back to the default of 1, which is already in force, so the write has no
    // effect.
    sound.setInteractionVolume(infinity);
    QCOMPARE(rig.takeCalls(), QStringList()); // already 1
    // A finite value is clamped instead: -3 becomes 0, and 0 is what gets sent and stored.
    sound.setInteractionVolume(-3);
    QCOMPARE(sound.interactionVolume(), 0.0);
    QCOMPARE(rig.takeCalls(), QStringList {u"setInteractionVolume(0)"_qs}); // the ambience is not touched
    QCOMPARE(rig.defaults->value(SoundService::interactionVolumeKey), QCborValue(0.0));
}

void tst_SoundService::muteAndAmbienceSwitch()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;

    sound.setMuted(true); // stops at once, no cue
    QCOMPARE(rig.takeCalls(), (QStringList {u"setMuted(true)"_qs, u"stopAmbient(now)"_qs}));
    QCOMPARE(rig.defaults->value(SoundService::mutedKey), QCborValue(true));
    QVERIFY(!sound.isAmbientPlaying());

    sound.setMuted(false);
    // The backend has to be unmuted before the ambience and the cue are sent, or neither would be
    // heard. Muting has no cue for the same reason.
    QCOMPARE(rig.takeCalls(),
        (QStringList {u"setMuted(false)"_qs, u"setAmbient(cafeMurmur=0.7; 1.6)"_qs, u"play(toggle)"_qs}));
    QVERIFY(sound.isAmbientPlaying());

    sound.setAmbientEnabled(false); // fades out, and the toggle plays while it fades
    QCOMPARE(rig.takeCalls(), (QStringList {u"stopAmbient(fade)"_qs, u"play(toggle)"_qs}));
    QCOMPARE(rig.defaults->value(SoundService::ambientEnabledKey), QCborValue(false));
    // Repeating the value in force is silent; without this check a second toggle cue would play.
    sound.setAmbientEnabled(false);
    QCOMPARE(rig.takeCalls(), QStringList());
    sound.setAmbientEnabled(true);
    QCOMPARE(rig.takeCalls(), (QStringList {u"setAmbient(cafeMurmur=0.7; 1.6)"_qs, u"play(toggle)"_qs}));
}

void tst_SoundService::writesDuringAWelcomeCommitAreHeldBack()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;
    // The callback is run inside commitWelcome. Setters called from it store their values at once,
    // but their backend calls wait until it returns.
    sound.commitWelcome(false, [&] {
        sound.setMuted(true);
        sound.setVolume(0.8);
        QCOMPARE(rig.calls, QStringList()); // persisted, not sent
        QCOMPARE(rig.defaults->value(SoundService::volumeKey), QCborValue(0.8));
        QCOMPARE(rig.defaults->value(SoundService::mutedKey), QCborValue(true));
    });
    // The held-back calls follow a fixed order, not the order of the writes: mute was set first
    // here, yet the volume goes out first. Muting comes before the stop, and no ambience is
    // started in between.
    QCOMPARE(rig.takeCalls(), (QStringList {u"setVolume(0.8)"_qs, u"setMuted(true)"_qs, u"stopAmbient(now)"_qs}));
}

void tst_SoundService::layerSwitching()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;
    QSignalSpy notice(&sound, &SoundService::mixerNoticeChanged);

    // The answer is true although nothing changed: false is kept for a layer that was refused, as
    // below.
    QVERIFY(sound.setLayer(AmbientTrack::cafeMurmur, true)); // already on: nothing at all
    QCOMPARE(rig.takeCalls(), QStringList());
    QVERIFY(!rig.defaults->contains(SoundService::mixesKey));

    QVERIFY(sound.setLayer(AmbientTrack::rain, true));
    // Rain joins at 0.7 without having a stored level. The whole mix is sent again, not just the
    // new layer.
    QCOMPARE(rig.takeCalls(), (QStringList {u"setAmbient(cafeMurmur=0.7,rain=0.7; 1.6)"_qs, u"play(toggle)"_qs}));
    QVERIFY(rig.defaults->contains(SoundService::mixesKey));
    QVERIFY(sound.setLayer(AmbientTrack::vinyl, true));
    rig.takeCalls();

    const AmbientMix full = sound.currentMix();
    // Cafe, rain and vinyl already fill the three places. The refusal leaves the mix alone and
    // explains itself through the notice.
    QVERIFY(!sound.setLayer(AmbientTrack::fire, true));
    QCOMPARE(sound.mixerNotice(), std::optional(SoundService::mixerFullNotice));
    QCOMPARE(sound.currentMix(), full);
    QCOMPARE(rig.takeCalls(), QStringList()); // no cue, nothing applied

    // Any later refusal would need a fresh notice, so a successful switch clears the old one.
    // Making room here gives the second of the two notice signals, the first being the refusal.
    QVERIFY(sound.setLayer(AmbientTrack::rain, false));
    QCOMPARE(sound.mixerNotice(), std::nullopt);
    QCOMPARE(notice.size(), 2);
    QCOMPARE(sound.currentMix().enabledTracks(), (std::vector {AmbientTrack::cafeMurmur, AmbientTrack::vinyl}));
    QCOMPARE(sound.mixSummary(), u"Café hush + Vinyl crackle"_qs);
}

void tst_SoundService::layerLevelsAndReset()
{
    Rig rig;
    rig.startPlaying(SpacePreset::rainyWindow);
    SoundService &sound = *rig.service;

    // Rain has no stored level, but 0.7 is what it already plays at, so nothing is stored or sent.
    sound.setLayerVolume(AmbientTrack::rain, 0.7); // equals the default level
    QCOMPARE(rig.takeCalls(), QStringList());
    QVERIFY(!rig.defaults->contains(SoundService::mixesKey));

    sound.setLayerVolume(AmbientTrack::rain, 0.5);
    // A level change uses the short fade of 0.2 so that the sound follows the control; switching
    // layers uses 1.6.
    QCOMPARE(rig.takeCalls(), QStringList {u"setAmbient(rain=0.5; 0.2)"_qs}); // no cue
    // Not a number returns the layer to 0.7, but now as a stored level. That difference decides
    // whether the reset below has work to do.
    sound.setLayerVolume(AmbientTrack::rain, notANumber);
    QCOMPARE(sound.currentMix().volumes(), (plenk::AmbientLevels {{AmbientTrack::rain, 0.7}}));
    // Nothing is sent to be heard for fire while it is off, but its level is kept for later and
    // clamped from 2 to 1.
    sound.setLayerVolume(AmbientTrack::fire, 2.0); // a layer that is off keeps a level too
    QCOMPARE(sound.currentMix().level(AmbientTrack::fire), 1.0);
    rig.takeCalls();

    // The default track with a stored level is not the default mix.
    sound.resetMix();
    QCOMPARE(sound.currentMix(), AmbientMix::defaultMix(SpacePreset::rainyWindow));
    // A reset that changes the mix plays the button cue, not the toggle cue, and uses the long
    // fade.
    QCOMPARE(rig.takeCalls(), (QStringList {u"setAmbient(rain=0.7; 1.6)"_qs, u"play(buttonPress)"_qs}));
    // The mix is now the default in every part, so a second reset sends nothing, the cue included.
    sound.resetMix();
    QCOMPARE(rig.takeCalls(), QStringList());

    // A mix whose only layer is at zero asks for nothing and reports nothing.
    sound.setLayerVolume(AmbientTrack::rain, 0.0);
    // The part before the semicolon is empty: a layer at zero is left out of the request. The call
    // is still setAmbient, so the layer that was playing can fade away.
    QCOMPARE(rig.takeCalls(), QStringList {u"setAmbient(; 0.2)"_qs});
    QVERIFY(!sound.isAmbientPlaying());
    QCOMPARE(sound.ambientIssue(), std::nullopt);
    QCOMPARE(sound.ambientStatus(), AmbientStatus::levelsZero);
}

void tst_SoundService::failedLayersAreNamedInCaseOrder()
{
    Rig rig;
    rig.startPlaying(SpacePreset::rainyWindow);
    SoundService &sound = *rig.service;
    // Switching rain off and on again moves it to the end of the mix, so that mix order and case
    // order differ and the wording of the message can tell them apart.
    QVERIFY(sound.setLayer(AmbientTrack::thunder, true));
    QVERIFY(sound.setLayer(AmbientTrack::rain, false));
    QVERIFY(sound.setLayer(AmbientTrack::fire, true));

    // A refused track is reported in the backend's answer to the request, whereas fail() reports
    // it later through the failure handler. The test needs both paths to end in one message.
    rig.backend->refusedTracks = {AmbientTrack::thunder};
    QVERIFY(sound.setLayer(AmbientTrack::rain, true)); // mix order: thunder, fire, rain
    QVERIFY(sound.isAmbientPlaying());
    QCOMPARE(sound.ambientStatus(), AmbientStatus::partlyPlaying);

    rig.backend->fail(AmbientTrack::rain); // fails after the request was answered
    // Thunder failed first and precedes rain in the mix, but rain is named first. The late report
    // is added to the earlier failure and does not replace it.
    QCOMPARE(sound.ambientIssue(),
        std::optional(u"Couldn’t play Window rain, Distant thunder. Try turning that layer off and on again."_qs));
    QVERIFY(sound.isAmbientPlaying()); // fire still plays

    // Fire was the last layer still sounding, so the state changes from partly playing to
    // unavailable.
    rig.backend->fail(AmbientTrack::fire);
    QVERIFY(!sound.isAmbientPlaying());
    QCOMPARE(sound.ambientStatus(), AmbientStatus::unavailable);

    // The next application tries every layer again.
    rig.backend->refusedTracks.clear();
    // Changing one level sends the whole mix again. The failures of thunder and rain are forgotten
    // as well, not just that of the edited layer.
    sound.setLayerVolume(AmbientTrack::fire, 0.4);
    QCOMPARE(sound.ambientIssue(), std::nullopt);
    QCOMPARE(sound.ambientStatus(), AmbientStatus::playing);
}

void tst_SoundService::failureReportsThatNoLongerApply()
{
    Rig rig;
    rig.startPlaying(SpacePreset::rainyWindow);
    SoundService &sound = *rig.service;
    QSignalSpy issue(&sound, &SoundService::ambientIssueChanged);

    // Four conditions make a report stale, and three are tried in turn here: a track outside the
    // mix, a track at level zero, and a muted service. None may raise an issue.
    rig.backend->fail(AmbientTrack::fire); // not in the mix
    sound.setLayerVolume(AmbientTrack::rain, 0.0);
    rig.backend->fail(AmbientTrack::rain); // stored level at zero
    sound.setLayerVolume(AmbientTrack::rain, 0.6);
    sound.setMuted(true);
    rig.backend->fail(AmbientTrack::rain); // muted
    // The spy has been listening since the start, so a message that appeared and was cleared again
    // would be caught too.
    QCOMPARE(issue.size(), 0);
    sound.setMuted(false);
    QVERIFY(sound.isAmbientPlaying());

    // A report that arrives after the service is gone reaches nothing.
    const auto handler = rig.backend->onAmbientPlaybackFailure();
    rig.service.reset();
    // The comma expression calls the handler and then yields true for QVERIFY. The check is that
    // the call does no harm; an empty handler passes as well.
    QVERIFY(!handler || (handler(AmbientTrack::rain), true));
}

// The rules are tried from top to bottom: muted, volume zero, off, no layers, levels zero, paused,
// and then what is really playing. Moving down the rows, one stronger reason at a time is taken
// away.
void tst_SoundService::statusRules_data()
{
    QTest::addColumn<AmbientStatusInputs>("inputs");
    QTest::addColumn<AmbientStatus>("expected");

    // Every row sets the fields that a later rule would read, so each rule must win on its own.
    QTest::newRow("muted beats everything") << AmbientStatusInputs {.isMuted = true,
        .volume = 0.0,
        .isAmbientEnabled = false,
        .hasLayers = false,
        .allLayerLevelsZero = true,
        .isSuspended = true,
        .isPreviewing = true,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true} << AmbientStatus::muted;
    QTest::newRow("volume zero while suspended") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.0,
        .isAmbientEnabled = false,
        .hasLayers = false,
        .allLayerLevelsZero = true,
        .isSuspended = true,
        .isPreviewing = true,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true} << AmbientStatus::volumeZero;
    QTest::newRow("off") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = false,
        .hasLayers = false,
        .allLayerLevelsZero = true,
        .isSuspended = true,
        .isPreviewing = true,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true}
                         << AmbientStatus::off;
    QTest::newRow("no layers") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = false,
        .allLayerLevelsZero = true,
        .isSuspended = true,
        .isPreviewing = true,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true}
                               << AmbientStatus::noLayers;
    QTest::newRow("levels zero") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = true,
        .isSuspended = true,
        .isPreviewing = true,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true} << AmbientStatus::levelsZero;
    // Suspension and preview lead to the same status, so this row and the next set one flag each;
    // with both set, a rule that ignored one of them would still pass.
    QTest::newRow("suspended") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = false,
        .isSuspended = true,
        .isPreviewing = false,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true}
                               << AmbientStatus::paused;
    QTest::newRow("previewing") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = false,
        .isSuspended = false,
        .isPreviewing = true,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true} << AmbientStatus::paused;
    // The last four rows cover the combinations of playing and issue: both set means partly
    // playing, playing alone means playing, an issue alone means unavailable, and neither means
    // ready.
    QTest::newRow("partly playing") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = false,
        .isSuspended = false,
        .isPreviewing = false,
        .isAmbientPlaying = true,
        .hasAmbientIssue = true} << AmbientStatus::partlyPlaying;
    QTest::newRow("playing") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = false,
        .isSuspended = false,
        .isPreviewing = false,
        .isAmbientPlaying = true,
        .hasAmbientIssue = false}
                             << AmbientStatus::playing;
    QTest::newRow("unavailable") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = false,
        .isSuspended = false,
        .isPreviewing = false,
        .isAmbientPlaying = false,
        .hasAmbientIssue = true} << AmbientStatus::unavailable;
    QTest::newRow("ready") << AmbientStatusInputs {.isMuted = false,
        .volume = 0.5,
        .isAmbientEnabled = true,
        .hasLayers = true,
        .allLayerLevelsZero = false,
        .isSuspended = false,
        .isPreviewing = false,
        .isAmbientPlaying = false,
        .hasAmbientIssue = false}
                           << AmbientStatus::ready;
}

void tst_SoundService::statusRules()
{
    QFETCH(AmbientStatusInputs, inputs);
    QFETCH(AmbientStatus, expected);
    QCOMPARE(plenk::ambientStatusFor(inputs), expected);
}

void tst_SoundService::statusFollowsTheService()
{
    Rig rig;
    rig.start();
    SoundService &sound = *rig.service;
    QSignalSpy status(&sound, &SoundService::ambientStatusChanged);
    // No Space has been selected yet, so nothing plays and nothing has failed.
    QCOMPARE(sound.ambientStatus(), AmbientStatus::ready);

    sound.selectSpace(SpacePreset::morningCafe, false);
    QCOMPARE(sound.ambientStatus(), AmbientStatus::playing);
    // Cafe was the only layer. An empty mix has its own status and its own summary text, and it is
    // not a failure.
    QVERIFY(sound.setLayer(AmbientTrack::cafeMurmur, false));
    QCOMPARE(sound.ambientStatus(), AmbientStatus::noLayers);
    QCOMPARE(sound.mixSummary(), u"A quiet mix"_qs);
    sound.setMuted(true);
    QCOMPARE(sound.ambientStatus(), AmbientStatus::muted);
    sound.setMuted(true);
    // The three signals are ready to playing, playing to no layers, and no layers to muted. The
    // repeated setMuted(true) adds none.
    QCOMPARE(status.size(), 3); // once per change, not per write
    QCOMPARE(status.last().first().value<AmbientStatus>(), AmbientStatus::muted);
    QCOMPARE(plenk::title(AmbientStatus::partlyPlaying), u"Partly playing"_qs);
    QCOMPARE(plenk::explanation(AmbientStatus::partlyPlaying),
        u"Some ambience is playing. Open Sounds to review the layers that could not start."_qs);
}

void tst_SoundService::suspendAndSpaceSelection()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;
    // One cue succeeds and the next fails, which leaves an issue behind for suspend() to clear.
    sound.playInteractionSound(InteractionSound::toggle);
    rig.backend->playAnswer = false;
    sound.playInteractionSound(InteractionSound::toggle);
    QVERIFY(sound.lastPlaybackIssue());
    rig.takeCalls();

    sound.suspend();
    // Suspending silences everything with one stopAll instead of stopping the ambience alone, and
    // it forgets the old cue problem.
    QCOMPARE(rig.takeCalls(), QStringList {u"stopAll"_qs});
    QVERIFY(sound.isSuspended());
    QVERIFY(!sound.isAmbientPlaying());
    QCOMPARE(sound.lastPlaybackIssue(), std::nullopt);
    QCOMPARE(sound.ambientStatus(), AmbientStatus::paused);

    // Applying while suspended keeps the ambience stopped at once, but cues still play.
    sound.applyAmbient(false, 1.6);
    rig.backend->playAnswer = true;
    sound.playInteractionSound(InteractionSound::panelOpen);
    QCOMPARE(rig.takeCalls(), (QStringList {u"stopAmbient(now)"_qs, u"play(panelOpen)"_qs}));

    // Selecting the Space already selected still lifts the suspension and plays.
    sound.selectSpace(SpacePreset::morningCafe, true);
    QCOMPARE(rig.takeCalls(),
        (QStringList {u"setSpace(morningCafe)"_qs, u"setAmbient(cafeMurmur=0.7; 1.6)"_qs, u"play(buttonPress)"_qs}));
    QVERIFY(!sound.isSuspended());

    // The spy is created only here, so it counts just the real change to stillwater and not the
    // selection above.
    QSignalSpy space(&sound, &SoundService::selectedSpaceChanged);
    sound.selectSpace(SpacePreset::stillwater, false);
    QCOMPARE(rig.takeCalls(), (QStringList {u"setSpace(stillwater)"_qs, u"setAmbient(waves=0.7; 1.6)"_qs}));
    QCOMPARE(space.size(), 1);
}

void tst_SoundService::previewReplacedGivesTheNewOneItsFullTime()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;
    // Suspending first shows that a preview sounds even while the normal ambience is held back.
    sound.suspend();
    rig.takeCalls();

    // The draft gives the Space, the volume, whether sound is muted and whether ambience is on.
    // The Space's default layer is sent together with the draft volume, not the service's own.
    sound.startWelcomePreview({SpacePreset::rainyWindow, 0.5, false, true});
    QCOMPARE(sound.welcomePreviewTrack(), std::optional(AmbientTrack::rain));
    sound.startWelcomePreview({SpacePreset::midnightDesk, 1.5, false, true});
    // The second preview takes over directly, with no stop in between, and its volume of 1.5 is
    // clamped to 1.
    QCOMPARE(rig.takeCalls(),
        (QStringList {u"previewAmbient(rain=0.7; 0.5; 1.6)"_qs, u"previewAmbient(deskHum=0.7; 1; 1.6)"_qs}));
    QCOMPARE(sound.welcomePreviewTrack(), std::optional(AmbientTrack::deskHum));
    QCOMPARE(sound.ambientStatus(), AmbientStatus::paused);

    // Each preview gets a wait of its own. Letting the first one run on would cut the second
    // preview short.
    QCOMPARE(rig.waits.size(), size_t(2));
    QVERIFY(rig.waits[0]->cancelled);
    QVERIFY(!rig.waits[1]->cancelled);
    QCOMPARE(rig.waits[1]->seconds, 6.0);

    // The first preview's wake, should it still arrive, finds a newer preview and does nothing.
    rig.waits[0]->wake();
    QCOMPARE(sound.welcomePreviewTrack(), std::optional(AmbientTrack::deskHum));
    QCOMPARE(rig.takeCalls(), QStringList());

    rig.waits[1]->wake();
    QCOMPARE(sound.welcomePreviewTrack(), std::nullopt);
    QCOMPARE(rig.takeCalls(), QStringList {u"stopAmbient(fade)"_qs}); // still suspended: fade the preview out

    // A muted or silent draft only ends a running preview.
    sound.startWelcomePreview({SpacePreset::rainyWindow, 0.0, false, true});
    sound.startWelcomePreview({SpacePreset::rainyWindow, 0.5, true, true});
    sound.startWelcomePreview({SpacePreset::rainyWindow, notANumber, false, true});
    QCOMPARE(rig.takeCalls(), QStringList());
    sound.startWelcomePreview({SpacePreset::rainyWindow, 0.5, false, true});
    // The same draft with ambience off ends the running preview. The service is still suspended,
    // so it fades out and no ambience takes its place.
    sound.startWelcomePreview({SpacePreset::rainyWindow, 0.5, false, false});
    QCOMPARE(rig.takeCalls(), (QStringList {u"previewAmbient(rain=0.7; 0.5; 1.6)"_qs, u"stopAmbient(fade)"_qs}));
    QCOMPARE(sound.welcomePreviewTrack(), std::nullopt);
}

void tst_SoundService::previewThatCannotPlay()
{
    Rig rig;
    rig.startPlaying();
    SoundService &sound = *rig.service;

    // The backend refuses the layer in its answer, so the preview never begins: no track is shown
    // and no wait is created.
    rig.backend->refusedTracks = {AmbientTrack::waves};
    sound.startWelcomePreview({SpacePreset::stillwater, 0.5, false, true});
    QCOMPARE(sound.welcomePreviewIssue(), std::optional(SoundService::welcomePreviewFailureText));
    QCOMPARE(sound.welcomePreviewTrack(), std::nullopt);
    // The preview request may have disturbed the ambience, so the café mix is applied again after
    // the refusal.
    QCOMPARE(rig.takeCalls(),
        (QStringList {u"previewAmbient(waves=0.7; 0.5; 1.6)"_qs, u"setAmbient(cafeMurmur=0.7; 1.6)"_qs}));
    QVERIFY(rig.waits.empty());

    // A later failure of the preview's own layer ends it; another layer's report is ignored.
    rig.backend->refusedTracks.clear();
    // A preview that starts well clears the message left by the failed one.
    sound.startWelcomePreview({SpacePreset::stillwater, 0.5, false, true});
    QCOMPARE(sound.welcomePreviewIssue(), std::nullopt);
    // Cafe belongs to the current mix but is not what the preview plays, so its report must not
    // end the preview.
    rig.backend->fail(AmbientTrack::cafeMurmur);
    QCOMPARE(sound.welcomePreviewTrack(), std::optional(AmbientTrack::waves));
    rig.backend->fail(AmbientTrack::waves);
    QCOMPARE(sound.welcomePreviewTrack(), std::nullopt);
    QCOMPARE(sound.welcomePreviewIssue(), std::optional(SoundService::welcomePreviewFailureText));
    // The wait is cancelled along with the preview, since there is nothing left for it to end.
    QVERIFY(rig.waits.back()->cancelled);
}

void tst_SoundService::commitWelcome()
{
    // A later visit with no preview and no change touches nothing.
    {
        Rig rig;
        rig.startPlaying();
        SoundService &sound = *rig.service;
        // Shows that the callback really ran; otherwise the empty log below would prove nothing.
        bool applied = false;
        sound.commitWelcome(false, [&] {
            applied = true;
            sound.setMuted(false);
            sound.setVolume(0.35);
            sound.setAmbientEnabled(true);
        });
        QVERIFY(applied);
        QCOMPARE(rig.takeCalls(), QStringList());
    }
    // A first run after a preview: choices persist, nothing reaches the backend during the commit
    // and no cue plays; then the changed levels go out and the preview fades into the new ambience.
    {
        Rig rig;
        rig.startPlaying();
        SoundService &sound = *rig.service;
        // Sets up the first-run state: the ambience is suspended and only the preview sounds. The
        // log is then emptied, so what follows comes from the commit alone.
        sound.suspend();
        sound.startWelcomePreview({SpacePreset::rainyWindow, 0.6, false, true});
        rig.takeCalls();
        QStringList duringCommit;
        sound.commitWelcome(true, [&] {
            sound.setVolume(0.6);
            sound.setAmbientEnabled(true);
            sound.selectSpace(SpacePreset::rainyWindow, true);
            QVERIFY(sound.isCommittingWelcome());
            // Copies the log while the callback is still running, to tell immediate calls from
            // those sent afterwards.
            duringCommit = rig.calls;
        });
        // Choosing the Space is the one call that goes through at once; the volume and the
        // ambience wait for the end of the commit.
        QCOMPARE(duringCommit, QStringList {u"setSpace(rainyWindow)"_qs});
        // There is no stopAmbient between the preview and the new ambience, so the sound does not
        // break off. The cue asked for by selectSpace is missing as well.
        QCOMPARE(rig.takeCalls(),
            (QStringList {u"setSpace(rainyWindow)"_qs, u"setVolume(0.6)"_qs, u"setAmbient(rain=0.7; 1.6)"_qs}));
        QVERIFY(!sound.isSuspended());
        QVERIFY(!sound.isCommittingWelcome());
        QCOMPARE(sound.welcomePreviewTrack(), std::nullopt);
        QCOMPARE(rig.defaults->value(SoundService::volumeKey), QCborValue(0.6));
        QVERIFY(rig.waits.back()->cancelled);
    }
    // A first run that leaves sounds muted stops at once.
    {
        Rig rig;
        rig.startPlaying();
        SoundService &sound = *rig.service;
        sound.suspend();
        rig.takeCalls();
        // Only the mute is changed, so no volume is sent. A suspended service that ends the commit
        // muted must not start its ambience first.
        sound.commitWelcome(true, [&] { sound.setMuted(true); });
        QCOMPARE(rig.takeCalls(), (QStringList {u"setMuted(true)"_qs, u"stopAmbient(now)"_qs}));
    }
}

void tst_SoundService::cues()
{
    Rig rig;
    rig.startPlaying(SpacePreset::stillwater);
    SoundService &sound = *rig.service;
    QSignalSpy issue(&sound, &SoundService::lastPlaybackIssueChanged);
    // The cue file depends on the Space as well as on the sound, and stillwater uses the midnight
    // variant.
    QCOMPARE(SoundService::interactionCueFileName(InteractionSound::toggle, sound.selectedSpace()),
        u"sound-toggle-midnight"_qs);

    rig.backend->playAnswer = false;
    sound.playInteractionCue(InteractionSound::panelOpen);
    QCOMPARE(sound.lastPlaybackIssue(), std::optional(SoundService::cueFailureText));
    // Only a cue that actually played is recorded, so a failure leaves the last sound empty.
    QCOMPARE(sound.lastPlayedSound(), std::nullopt);
    rig.backend->playAnswer = true;
    sound.playInteractionSound(InteractionSound::panelClose);
    QCOMPARE(sound.lastPlaybackIssue(), std::nullopt);
    QCOMPARE(sound.lastPlayedSound(), std::optional(InteractionSound::panelClose));
    sound.playInteractionSound(InteractionSound::panelClose);
    // The two signals are the failure and its clearing. The second successful cue finds nothing to
    // clear and stays quiet.
    QCOMPARE(issue.size(), 2); // cleared once, not at every cue
    rig.takeCalls();

    // Interaction volume 0: cues are skipped without an issue, the completion sound still plays.
    sound.setInteractionVolume(0.0);
    sound.playInteractionSound(InteractionSound::buttonPress);
    // The completion sound has its own backend call and its own failure text, and it ignores the
    // interaction volume.
    rig.backend->focusCompletionAnswer = false;
    sound.playFocusCompletionSound();
    QCOMPARE(sound.lastPlaybackIssue(), std::optional(SoundService::focusCompletionFailureText));
    rig.backend->focusCompletionAnswer = true;
    sound.playFocusCompletionSound();
    // A completed focus sound is recorded as the success sound, although no success cue was
    // requested.
    QCOMPARE(sound.lastPlayedSound(), std::optional(InteractionSound::success));
    QCOMPARE(sound.lastPlaybackIssue(), std::nullopt);
    // The button cue does not appear, because it was dropped before it reached the backend.
    QCOMPARE(rig.takeCalls(),
        (QStringList {u"setInteractionVolume(0)"_qs, u"playFocusCompletion"_qs, u"playFocusCompletion"_qs}));

    // Muted or at volume zero, neither plays and nothing is recorded.
    sound.setInteractionVolume(1.0);
    sound.setMuted(true);
    sound.playInteractionSound(InteractionSound::buttonPress);
    sound.playFocusCompletionSound();
    sound.setMuted(false);
    sound.setVolume(0.0);
    sound.playInteractionSound(InteractionSound::buttonPress);
    sound.playFocusCompletionSound();
    // Looks for the two calls by name instead of expecting an empty log, since changing mute and
    // volume makes calls of its own, including a toggle cue on unmuting.
    QVERIFY(!rig.calls.contains(u"play(buttonPress)"_qs));
    QVERIFY(!rig.calls.contains(u"playFocusCompletion"_qs));
    QCOMPARE(sound.lastPlaybackIssue(), std::nullopt);
}

void tst_SoundService::silentBackend()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    // Built from the settings alone, the service gets a backend that can play nothing. It must
    // still work and say so through its status texts, not crash.
    SoundService sound(*defaults);
    sound.selectSpace(SpacePreset::rainyWindow, true);
    QCOMPARE(sound.cueStatus(), std::optional(SoundService::cueCollectionMissingText));
    QCOMPARE(sound.lastPlaybackIssue(), std::optional(SoundService::cueFailureText));
    // The failed layer counts as an issue with nothing playing, which gives unavailable and not
    // ready.
    QCOMPARE(sound.ambientStatus(), AmbientStatus::unavailable);
    QCOMPARE(
        sound.ambientIssue(), std::optional(u"Couldn’t play Window rain. Try turning that layer off and on again."_qs));

    // For contrast, a service on the recording backend, which has output and cues, has no status
    // text to show.
    Rig rig;
    rig.start();
    QCOMPARE(rig.service->cueStatus(), std::nullopt);
}

void tst_SoundService::percentReadout_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("default volume") << 0.35 << u"35%"_qs;
    QTest::newRow("truncated, not rounded") << 0.355 << u"35%"_qs;
    // In binary, 0.29 times 100 comes out just under 29, and plain truncation would show 28%. The
    // conversion must allow for that tiny error and still cut 35.5 down to 35.
    QTest::newRow("just below in binary") << 0.29 << u"29%"_qs;
    QTest::newRow("also just below") << 0.57 << u"57%"_qs;
    QTest::newRow("full") << 1.0 << u"100%"_qs;
    QTest::newRow("zero") << 0.0 << u"0%"_qs;
}

void tst_SoundService::percentReadout()
{
    QFETCH(double, level);
    QFETCH(QString, text);
    QCOMPARE(plenk::wholePercentText(level), text);
}

void tst_SoundService::bootTimeWait()
{
    plenk::BootTimePreviewClock clock;
    // A wake that ends its own wait (as the preview's does) must be safe.
    int wakes = 0;
    // Declared before the callback that captures it by reference, so the callback can drop the
    // very wait that is calling it.
    std::unique_ptr<plenk::PreviewWait> wait;
    // Resetting inside the callback may destroy the object that holds the callback while it still
    // runs, so the clock has to cope with that.
    wait = clock.wait(0.0, [&] {
        ++wakes;
        wait.reset();
    });
    // The event loop has not run since the wait was made, so even a wait of zero seconds must
    // still be standing.
    QVERIFY(wait);
    QTRY_COMPARE(wakes, 1);

    // A wait dropped before its moment never wakes.
    bool cancelledWoke = false;
    auto cancelled = clock.wait(0.0, [&] { cancelledWoke = true; });
    cancelled.reset();
    int later = 0;
    // The marker is a later wait with the same zero delay. Once it has fired, the cancelled one
    // has had its chance too, which makes the negative check below meaningful without a fixed
    // sleep.
    auto marker = clock.wait(0.0, [&] { ++later; });
    QTRY_COMPARE(later, 1);
    QVERIFY(!cancelledWoke);
}

void tst_SoundService::lostOutputIsSaidAndReturnResumesTheAmbience()
{
    Rig rig;
    rig.startPlaying();
    QVERIFY(rig.service->isAmbientPlaying());
    QCOMPARE(rig.service->cueStatus(), std::nullopt);

    // The backend reports the sounding layer as failed, then the loss.
    rig.backend->fail(AmbientTrack::cafeMurmur);
    rig.backend->setOutput(false);
    QVERIFY(!rig.service->isAmbientPlaying());
    QCOMPARE(rig.service->cueStatus(), SoundService::noSoundServerText);
    // With no output there is nothing to apply the mix to, so no attempt is made until it returns.
    QVERIFY(rig.takeCalls().filter(QStringLiteral("setAmbient")).isEmpty());

    rig.backend->setOutput(true);
    QCOMPARE(rig.service->cueStatus(), std::nullopt);
    QVERIFY(rig.service->isAmbientPlaying());
    QCOMPARE(rig.service->ambientIssue(), std::nullopt);
    // Exactly one request restores the ambience; the user does not have to touch a control.
    QCOMPARE(rig.takeCalls().filter(QStringLiteral("setAmbient")).size(), 1);

    // With no server from the start, the sentence shows before anything is pressed.
    Rig silent;
    // No Space is selected and no cue is played here, so the text can only come from the report of
    // the missing output. That is also why there is no playback issue.
    silent.start();
    silent.backend->setOutput(false);
    QCOMPARE(silent.service->cueStatus(), SoundService::noSoundServerText);
    QCOMPARE(silent.service->lastPlaybackIssue(), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_SoundService)
#include "tst_soundservice.moc"
