#include "sound/engine/LocalSoundBackend.h"

#include "sound/engine/AudioEngine.h"
#include "sound/engine/EngineSoundPlayerFactory.h"
#include "sound/engine/SoundEngineFakes.h"

#include "platform/ResourceBundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace plenk;
using namespace plenk::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Creates the missing parent folders and replaces a file that already exists, which the
// unplayable-button case relies on. QVERIFY returns from this helper only: a failed open marks the
// test as failed, but the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Everything before the last slash: "a/Sounds/x.wav" gives "a/Sounds".
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A bundle with every sound file; a cue file's bytes are its own name, so a fake player knows
// which file it plays.
struct Bundle {
    // Deleted with everything in it when the Bundle goes, so a Bundle is declared before the Rig
    // that reads from it.
    QTemporaryDir dir;

    // The folder is relative to the temporary directory. The omitted name is a cue's file name
    // without its extension; loops are written regardless of it.
    explicit Bundle(const QString &folder = QStringLiteral("Sounds"), const QString &omit = {})
    {
        for (const SpacePreset space : allSpacePresets)
            for (const InteractionSound cue : allInteractionSounds)
                addCue(folder, interactionCueFileName(cue, space), omit);
        // Loop files share the same bytes because the fake loop players are told apart by resource
        // name, not by content as cues are.
        for (const AmbientTrack track : allAmbientTracks)
            writeFile(path(folder, resourceName(track) + u".m4a"), "loop");
    }
    void addCue(const QString &folder, const QString &name, const QString &omit = {})
    {
        if (name != omit)
            writeFile(path(folder, name + u".wav"), name.toUtf8());
    }
    QString path(const QString &folder, const QString &file) const
    {
        // An empty folder stands for the top level. Joining it like the others would put a slash
        // in front of the file name and make it an absolute path.
        return folder.isEmpty() ? dir.filePath(file) : dir.filePath(folder + u'/' + file);
    }
    platform::ResourceBundle bundle() const { return platform::ResourceBundle(dir.path()); }
};

// Owns the backend under test together with the state its fakes write to. The fakes hold the same
// shared state, so a test can still read it after the backend has been destroyed.
struct Rig {
    std::shared_ptr<ManualSoundClock::Shared> time = std::make_shared<ManualSoundClock::Shared>();
    std::shared_ptr<FakePlayerFactory::Shared> players = std::make_shared<FakePlayerFactory::Shared>();
    std::unique_ptr<LocalSoundBackend> backend;

    // Past the event loop's first turn, as in the application once its window is up: the first
    // Space's cues are read.
    explicit Rig(const platform::ResourceBundle &bundle, QStringList refusingLoops = {}, QStringList refusedLoops = {})
        : Rig(BeforeTheEventLoop {}, bundle, std::move(refusingLoops), std::move(refusedLoops))
    {
        // Runs the read of the cue files that the backend put off until the event loop turns;
        // without it the voice lists would still be empty.
        QCoreApplication::processEvents();
    }
    // An empty tag that selects the constructor which leaves pending events alone, for tests of
    // what happens before the first turn.
    struct BeforeTheEventLoop { };
    Rig(BeforeTheEventLoop, const platform::ResourceBundle &bundle, QStringList refusingLoops = {},
        QStringList refusedLoops = {})
    {
        // A refusing loop has a player whose start fails; a refused loop gets no player at all.
        // Both lists are filled before the backend receives its factory, so that they already hold
        // when it asks for players.
        players->refusingLoops = std::move(refusingLoops);
        players->refusedLoops = std::move(refusedLoops);
        backend = std::make_unique<LocalSoundBackend>(
            bundle, std::make_unique<FakePlayerFactory>(players), std::make_unique<ManualSoundClock>(time));
    }

    // Runs the backend's scheduled calls that fall due within this span; no real time passes. Zero
    // seconds is useful too: it runs what is due right now.
    void advance(double seconds) { ManualSoundClock::advance(*time, seconds); }

    // The three live voices of a cue file (a file loaded twice keeps its second three).
    std::vector<std::shared_ptr<FakePlayerState>> voices(const QString &name) const
    {
        std::vector<std::shared_ptr<FakePlayerState>> found;
        for (const auto &state : players->cues)
            if (state->name == name)
                found.push_back(state);
        // States are kept in the order they were made, so dropping from the front leaves the
        // newest: of six found, the first three go.
        if (found.size() > 3)
            found.erase(found.begin(), found.end() - 3);
        return found;
    }
    // The reference points into state owned by the shared player list, so it stays valid across
    // later requests. Asking for a track without a player aborts the whole run instead of failing
    // one test.
    FakePlayerState &loop(AmbientTrack track) const
    {
        for (const auto &state : players->loops)
            if (state->name == resourceName(track))
                return *state;
        qFatal("no loop player");
    }
    int soundingLoops() const
    {
        // The cast matters to QCOMPARE, which wants both sides to have the same type: count_if
        // returns a wider integer than the plain literals used in the tests.
        return int(
            std::count_if(players->loops.begin(), players->loops.end(), [](const auto &s) { return s->playing; }));
    }
    int soundingCues() const
    {
        return int(std::count_if(players->cues.begin(), players->cues.end(), [](const auto &s) { return s->playing; }));
    }
};

// The volume a loop player should have for a given layer gain: 0.5 gives 0.075. It is worked out
// in float, as the players store it.
float layerVolume(double gain)
{
    return float(gain) * 0.15f;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own files and backend, so no state passes from one
// to the next.
class tst_LocalSoundBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loading_data();
    void loading();
    void firstCuesWaitForTheEventLoop_data();
    void firstCuesWaitForTheEventLoop();
    void lookupOrder();
    void fourthRequestRestartsTheOldestVoice();
    void atMostSixCueVoicesSound();
    void levelsAreNormalised_data();
    void levelsAreNormalised();
    void interactionVolumeZero();
    void mutedOrSilentRefusesCues_data();
    void mutedOrSilentRefusesCues();
    void volumeZeroStopsEverything();
    void focusCompletionVoiceKeepsItsLevel();
    void threePhaseTransition();
    void sameRequestLeavesTheFadeUndisturbed();
    void refusedStartInALaterPhaseIsReportedOnce();
    void failureCallbackMayStartANewTransition();
    void failureCallbackMayDestroyTheBackend();
    void fadeLength_data();
    void fadeLength();
    void stopAmbient();
    void mutedAmbienceStopsButPreviewPlays();
    void targetSelection();
    void volumeChangeFadesWithoutStartingOrStopping();
    void layerThatFailsMidDecodeIsReported();
};

void tst_LocalSoundBackend::loading_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("omit");
    QTest::addColumn<bool>("badButton");
    QTest::addColumn<QList<int>>("counts"); // morningCafe, rainyWindow, midnightDesk, stillwater

    QTest::newRow("all files in Sounds") << u"Sounds"_s << QString() << false << QList<int> {5, 5, 5, 5};
    // Only the rainyWindow Space uses this file, so its count alone falls from 5 to 4.
    QTest::newRow("toggle-rain missing") << u"Sounds"_s << u"sound-toggle-rain"_s << false << QList<int> {5, 4, 5, 5};
    QTest::newRow("only in Resources/Sounds") << u"Resources/Sounds"_s << QString() << false << QList<int> {5, 5, 5, 5};
    QTest::newRow("at the top level") << QString() << QString() << false << QList<int> {5, 5, 5, 5};
    // The file is present but cannot be played. It must count as missing for its own Space and
    // leave the others whole.
    QTest::newRow("unplayable button") << u"Sounds"_s << QString() << true << QList<int> {4, 5, 5, 5};
    // The loops are written to the same folder as the cues, so this row expects neither to be
    // found.
    QTest::newRow("in an unknown folder") << u"Audio"_s << QString() << false << QList<int> {0, 0, 0, 0};
}

void tst_LocalSoundBackend::loading()
{
    QFETCH(QString, folder);
    QFETCH(QString, omit);
    QFETCH(bool, badButton);
    QFETCH(QList<int>, counts);

    Bundle files(folder, omit);
    // Overwrites the good file the Bundle has just written, and must do so before the Rig reads
    // it.
    if (badButton)
        writeFile(files.path(folder, u"sound-button.wav"_s), "bad");
    Rig rig(files.bundle());
    // A first count of zero occurs only in the unknown-folder row, so it also tells whether the
    // loops can be found.
    const bool loopsFound = counts.first() > 0;

    for (int i = 0; i < 4; ++i) {
        const SpacePreset space = allSpacePresets[size_t(i)];
        // The cue count and the answers from play() refer to the current Space, so the switch has
        // to come first.
        rig.backend->setSpace(space);
        QCOMPARE(rig.backend->availableCueCount(), counts[i]);
        for (const InteractionSound cue : allInteractionSounds) {
            const QString name = interactionCueFileName(cue, space);
            const bool expected = name != omit && !(badButton && name == u"sound-button"_s) && loopsFound;
            // Up to twenty requests are made here without time moving. A cue is still accepted
            // when older voices must give way, so the answer depends only on whether its file
            // loaded.
            QCOMPARE(rig.backend->play(cue), expected);
        }
    }
    for (const AmbientTrack track : allAmbientTracks)
        QCOMPARE(rig.backend->hasAmbientPlayer(track), loopsFound);
    // The answer holds the tracks that were accepted. With no rain player the request is dropped
    // and the set is empty.
    const AmbientTrackSet accepted = rig.backend->setAmbient({{AmbientTrack::rain, 0.5}}, 0);
    QCOMPARE(accepted.size(), loopsFound ? size_t(1) : size_t(0));
}

void tst_LocalSoundBackend::firstCuesWaitForTheEventLoop_data()
{
    QTest::addColumn<QString>("early"); // asked before the event loop turns

    QTest::newRow("nothing") << QString();
    QTest::newRow("a cue") << u"cue"_s;
    QTest::newRow("the cue count") << u"count"_s;
}

void tst_LocalSoundBackend::firstCuesWaitForTheEventLoop()
{
    QFETCH(QString, early);
    Bundle files;
    Rig rig(Rig::BeforeTheEventLoop {}, files.bundle());
    // Changing Space before the put-off read means that the read must serve this Space, not the
    // one the backend began with.
    rig.backend->setSpace(SpacePreset::rainyWindow); // as the store does while starting
    if (early.isEmpty()) {
        QVERIFY(rig.players->cues.empty());
    } else if (early == u"cue") {
        // A cue wanted early makes the backend read the files on the spot instead of refusing the
        // request.
        QVERIFY(rig.backend->play(InteractionSound::toggle));
        QVERIFY(rig.voices(u"sound-toggle-rain"_s).at(0)->playing);
    } else {
        QCOMPARE(rig.backend->availableCueCount(), 5);
    }
    // The put-off read now gets its turn. If an early request has already loaded the files, it
    // must not load them again, which would leave 30 voices instead of 15.
    QCoreApplication::processEvents();
    // The current Space's five files, three voices each, read once; no other Space's.
    QCOMPARE(rig.players->cues.size(), size_t(15));
    QVERIFY(std::ranges::all_of(rig.players->cues, [](const auto &cue) { return cue->name.endsWith(u"-rain"_s); }));
    QCOMPARE(rig.backend->availableCueCount(), 5);
}

void tst_LocalSoundBackend::lookupOrder()
{
    // The regular set goes to a folder that is not searched, so just the files written below can
    // be found. Their bytes name their origin, and the fake voices take that as their name.
    Bundle files(u"Elsewhere"_s);
    writeFile(files.path(u"Sounds"_s, u"sound-button.wav"_s), "from Sounds");
    writeFile(files.path(QString(), u"sound-button.wav"_s), "from the top");
    writeFile(files.path(u"Resources/Sounds"_s, u"sound-button.wav"_s), "from Resources");
    writeFile(files.path(QString(), u"sound-toggle.wav"_s), "toggle from the top");
    writeFile(files.path(u"Resources/Sounds"_s, u"sound-toggle.wav"_s), "toggle from Resources");

    Rig rig(files.bundle());
    // Three candidates show that Sounds comes first; the toggle, absent from Sounds, shows that
    // the top level comes before Resources/Sounds. A lower candidate is not even loaded.
    QCOMPARE(rig.voices(u"from Sounds"_s).size(), size_t(3));
    QCOMPARE(rig.voices(u"from the top"_s).size(), size_t(0));
    QCOMPARE(rig.voices(u"toggle from the top"_s).size(), size_t(3));
    QCOMPARE(rig.voices(u"toggle from Resources"_s).size(), size_t(0));
    // Every voice starts at the default cue level: 0.35 × 0.35 × 1.
    for (const auto &voice : rig.voices(u"from Sounds"_s))
        QCOMPARE(voice->volume, 0.35f * 0.35f);
}

void tst_LocalSoundBackend::fourthRequestRestartsTheOldestVoice()
{
    Bundle files;
    Rig rig(files.bundle());
    const auto voices = rig.voices(u"sound-toggle"_s);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(rig.backend->play(InteractionSound::toggle));
        // Gives the voices different start times, so that which one is the oldest is beyond doubt.
        rig.advance(0.01);
    }
    QCOMPARE(voices[0]->plays + voices[1]->plays + voices[2]->plays, 3);
    // A position other than zero, so that the check below proves the voice was rewound.
    voices[0]->position = 0.2; // it has been sounding for a while

    QVERIFY(rig.backend->play(InteractionSound::toggle));
    // The first voice was stopped once, rewound and started a second time. The other two were left
    // alone, so three are sounding, not four.
    QCOMPARE(voices[0]->plays, 2);
    QCOMPARE(voices[0]->stops, 1);
    QCOMPARE(voices[0]->position, 0.0);
    QCOMPARE(voices[1]->plays, 1);
    QCOMPARE(voices[2]->plays, 1);
    QCOMPARE(rig.soundingCues(), 3);
}

void tst_LocalSoundBackend::atMostSixCueVoicesSound()
{
    Bundle files;
    Rig rig(files.bundle());
    for (const InteractionSound cue : allInteractionSounds) {
        QVERIFY(rig.backend->play(cue));
        rig.advance(0.01);
    }
    // Voices of the previous Space keep sounding and still count towards the limit: five cues from
    // there and one from here make six.
    rig.backend->setSpace(SpacePreset::rainyWindow);
    QVERIFY(rig.backend->play(InteractionSound::buttonPress));
    rig.advance(0.01);
    QCOMPARE(rig.soundingCues(), 6);

    // The seventh request is accepted at the cost of the voice that started first, the button
    // press of the earlier Space. That voice is both stopped and set to volume 0.
    QVERIFY(rig.backend->play(InteractionSound::toggle));
    QCOMPARE(rig.soundingCues(), 6);
    const auto first = rig.voices(u"sound-button"_s)[0];
    QVERIFY(!first->playing);
    QCOMPARE(first->stops, 1);
    QCOMPARE(first->volume, 0.0f);
    QVERIFY(rig.voices(u"sound-toggle-rain"_s)[0]->playing);
}

void tst_LocalSoundBackend::levelsAreNormalised_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("interaction");
    QTest::addColumn<float>("storedVolume");
    QTest::addColumn<float>("storedInteraction");

    QTest::newRow("inside") << 0.5 << 0.25 << 0.5f << 0.25f;
    // A value that is not a number falls back to the default of each level: 0.35 for the volume, 1
    // for the interaction level.
    QTest::newRow("not a number") << notANumber << notANumber << 0.35f << 1.0f;
    QTest::newRow("plus infinity") << infinity << infinity << 1.0f << 1.0f;
    // The two levels part here. The volume is clamped to 0, while the interaction level treats any
    // infinity as unusable and goes back to 1. A finite negative value, as in the last row, gives
    // 0 for both.
    QTest::newRow("minus infinity") << -infinity << -infinity << 0.0f << 1.0f;
    QTest::newRow("above one") << 1.5 << 2.0 << 1.0f << 1.0f;
    QTest::newRow("negative") << -0.2 << -0.2 << 0.0f << 0.0f;
}

void tst_LocalSoundBackend::levelsAreNormalised()
{
    QFETCH(double, volume);
    QFETCH(double, interaction);
    QFETCH(float, storedVolume);
    QFETCH(float, storedInteraction);

    Bundle files;
    Rig rig(files.bundle());
    rig.backend->setVolume(volume);
    rig.backend->setInteractionVolume(interaction);
    QCOMPARE(rig.backend->volume(), storedVolume);
    QCOMPARE(rig.backend->interactionVolume(), storedInteraction);
    // Voice volumes are compared only while interaction sounds are on. For the first row the
    // product is 0.25 × (0.5 × 0.35) = 0.04375.
    if (storedInteraction > 0) {
        for (const auto &voice : rig.voices(u"sound-panel-open"_s))
            QCOMPARE(voice->volume, storedInteraction * (storedVolume * 0.35f));
    }
}

void tst_LocalSoundBackend::interactionVolumeZero()
{
    Bundle files;
    Rig rig(files.bundle());
    QVERIFY(rig.backend->play(InteractionSound::panelOpen));
    rig.backend->setInteractionVolume(0);
    QCOMPARE(rig.soundingCues(), 0); // the sounding interaction voice stopped

    QVERIFY(!rig.backend->play(InteractionSound::buttonPress));
    // The focus completion sound does not depend on the interaction level. It plays the success
    // file at 0.35 × 0.35 = 0.1225 even though that level is 0.
    QVERIFY(rig.backend->playFocusCompletion());
    const auto success = rig.voices(u"sound-success"_s)[0];
    QVERIFY(success->playing);
    QCOMPARE(success->volume, 0.35f * 0.35f);
}

void tst_LocalSoundBackend::mutedOrSilentRefusesCues_data()
{
    QTest::addColumn<bool>("muted");
    QTest::addColumn<double>("volume");
    // Each row sets one of the two conditions and leaves the other harmless, so each is shown to
    // be enough by itself.
    QTest::newRow("muted") << true << 0.35;
    QTest::newRow("volume 0") << false << 0.0;
}

void tst_LocalSoundBackend::mutedOrSilentRefusesCues()
{
    QFETCH(bool, muted);
    QFETCH(double, volume);
    Bundle files;
    Rig rig(files.bundle());
    rig.backend->setMuted(muted);
    rig.backend->setVolume(volume);
    QVERIFY(!rig.backend->play(InteractionSound::toggle));
    // Unlike the interaction level, muting and volume 0 silence the focus completion sound as
    // well.
    QVERIFY(!rig.backend->playFocusCompletion());
    QCOMPARE(rig.soundingCues(), 0);
}

void tst_LocalSoundBackend::volumeZeroStopsEverything()
{
    Bundle files;
    Rig rig(files.bundle());
    QVERIFY(rig.backend->play(InteractionSound::success));
    QCOMPARE(rig.backend->setAmbient({{AmbientTrack::rain, 0.7}}, 0), AmbientTrackSet {AmbientTrack::rain});
    rig.advance(0.1);
    QVERIFY(rig.loop(AmbientTrack::rain).playing);

    // Stops cues and loops at once, with no clock step in between, and forgets the ambient target
    // too.
    rig.backend->setVolume(0);
    QCOMPARE(rig.soundingCues(), 0);
    QCOMPARE(rig.soundingLoops(), 0);
    QVERIFY(rig.backend->ambientTarget().empty());

    // Turning the volume up again does not bring the ambience back; it would have to be requested
    // anew. The second that passes shows that no leftover step restarts it.
    rig.backend->setVolume(0.5);
    rig.advance(1);
    QCOMPARE(rig.soundingCues(), 0);
    QCOMPARE(rig.soundingLoops(), 0);
}

void tst_LocalSoundBackend::focusCompletionVoiceKeepsItsLevel()
{
    Bundle files;
    Rig rig(files.bundle());
    const auto voices = rig.voices(u"sound-success"_s);
    QVERIFY(rig.backend->playFocusCompletion());
    // The first voice is sounding as the focus completion and keeps 0.1225. The idle second voice
    // of the same file follows the new level: 0.5 × 0.1225 = 0.06125.
    rig.backend->setInteractionVolume(0.5);
    QCOMPARE(voices[0]->volume, 0.35f * 0.35f);
    QCOMPARE(voices[1]->volume, 0.5f * (0.35f * 0.35f));

    // Fake voices do not end by themselves, so the test marks this one as finished and thus free
    // for the next request.
    voices[0]->playing = false; // it played to its end
    QVERIFY(rig.backend->play(InteractionSound::success));
    QCOMPARE(voices[0]->plays, 2);
    // The reused voice is now an ordinary interaction sound, so it must have lost its exemption:
    // 0.2 × 0.1225 = 0.0245.
    rig.backend->setInteractionVolume(0.2);
    QCOMPARE(voices[0]->volume, 0.2f * (0.35f * 0.35f));
}

void tst_LocalSoundBackend::threePhaseTransition()
{
    Bundle files;
    Rig rig(files.bundle());
    int mostSounding = 0;
    // Samples the number of sounding loops after each scheduled call, so that a fourth layer
    // sounding for just one step would be noticed too.
    rig.time->afterEachCall = [&] { mostSounding = std::max(mostSounding, rig.soundingLoops()); };

    // Of these, rain stays in the next request while waves and fire must go. Waves is the quieter
    // at 0.3 against 0.4, so it leaves first and frees the place for the café.
    const AmbientLevels before {{AmbientTrack::rain, 0.5}, {AmbientTrack::waves, 0.3}, {AmbientTrack::fire, 0.4}};
    QCOMPARE(rig.backend->previewAmbient(before, 1.0, 0).size(), size_t(3));
    rig.advance(0.1);
    QCOMPARE(rig.soundingLoops(), 3);

    const AmbientTrackSet answer
        = rig.backend->previewAmbient({{AmbientTrack::cafeMurmur, 0.7}, {AmbientTrack::rain, 0.5}}, 1.0, 1.6);
    QCOMPARE(answer, (AmbientTrackSet {AmbientTrack::cafeMurmur, AmbientTrack::rain}));
    QVERIFY(!rig.loop(AmbientTrack::cafeMurmur).playing); // it waits for the quietest layer to leave

    // A third of 1.6 s is about 0.533 s, so 0.56 s lies just inside the second phase.
    rig.advance(0.56); // the first third: waves faded out and stopped, the café fades in
    QVERIFY(!rig.loop(AmbientTrack::waves).playing);
    QCOMPARE(rig.loop(AmbientTrack::waves).volume, 0.0f);
    QVERIFY(rig.loop(AmbientTrack::cafeMurmur).playing);
    QVERIFY(rig.loop(AmbientTrack::fire).playing);

    rig.advance(0.98); // 1.54 s: still fading
    QVERIFY(rig.backend->isFading());
    QVERIFY(rig.loop(AmbientTrack::fire).playing);
    // Brings the total to 1.64 s, just past the end of the 1.6 s fade.
    rig.advance(0.1);
    QVERIFY(!rig.backend->isFading());
    // Three layers were reached, and a fourth did not sound even while layers were changing
    // places.
    QCOMPARE(mostSounding, 3);

    QVERIFY(!rig.loop(AmbientTrack::fire).playing);
    QCOMPARE(rig.loop(AmbientTrack::fire).volume, 0.0f);
    QCOMPARE(rig.loop(AmbientTrack::cafeMurmur).volume, layerVolume(0.7));
    QCOMPARE(rig.loop(AmbientTrack::rain).volume, layerVolume(0.5));
    AmbientLevels audible = rig.backend->ambientGains();
    // Layers that have faded out may remain in the gains with the value 0, so they are removed
    // before comparing.
    std::erase_if(audible, [](const auto &entry) { return entry.second == 0; });
    QCOMPARE(audible, (AmbientLevels {{AmbientTrack::cafeMurmur, 0.7}, {AmbientTrack::rain, 0.5}}));
    QCOMPARE(rig.loop(AmbientTrack::cafeMurmur).plays, 1);
    QCOMPARE(rig.loop(AmbientTrack::rain).plays, 1); // it sounded throughout
}

void tst_LocalSoundBackend::sameRequestLeavesTheFadeUndisturbed()
{
    Bundle files;
    Rig rig(files.bundle());
    const AmbientLevels levels {{AmbientTrack::rain, 0.6}, {AmbientTrack::vinyl, 0.3}};
    const AmbientTrackSet answer = rig.backend->previewAmbient(levels, 1.0, 1.6);
    rig.advance(0.4);
    const float midway = rig.loop(AmbientTrack::rain).volume;
    QVERIFY(midway > 0 && midway < layerVolume(0.6));

    QCOMPARE(rig.backend->previewAmbient(levels, 1.0, 1.6), answer);
    QCOMPARE(rig.loop(AmbientTrack::rain).volume, midway);
    // One scheduled call, not two: repeating the request did not start a second series of steps
    // beside the first.
    QCOMPARE(ManualSoundClock::pendingCalls(*rig.time), 1);
    // Now 1.65 s after the first request. A fade begun again by the repeat would run until 2.0 s
    // and still be going.
    rig.advance(1.25); // the original deadline, not one 1.6 s after the repeat
    QVERIFY(!rig.backend->isFading());
    QCOMPARE(rig.loop(AmbientTrack::rain).volume, layerVolume(0.6));

    // Again with nothing fading and everything at its level: nothing is touched.
    const size_t sets = rig.loop(AmbientTrack::rain).volumes.size();
    QCOMPARE(rig.backend->previewAmbient(levels, 1.0, 1.6), answer);
    QVERIFY(!rig.backend->isFading());
    // The fake records each volume it is given, so an unchanged count means that not even the same
    // value was set again.
    QCOMPARE(rig.loop(AmbientTrack::rain).volumes.size(), sets);
}

void tst_LocalSoundBackend::refusedStartInALaterPhaseIsReportedOnce()
{
    Bundle files;
    Rig rig(files.bundle(), {u"ambient-cafe"_s});
    QList<AmbientTrack> failures;
    rig.backend->setOnAmbientPlaybackFailure([&failures](AmbientTrack track) { failures.append(track); });

    rig.backend->previewAmbient(
        {{AmbientTrack::rain, 0.5}, {AmbientTrack::waves, 0.3}, {AmbientTrack::fire, 0.4}}, 1.0, 0);
    rig.advance(0.1);
    const AmbientTrackSet answer
        = rig.backend->previewAmbient({{AmbientTrack::cafeMurmur, 0.7}, {AmbientTrack::rain, 0.5}}, 1.0, 1.6);
    QCOMPARE(answer.size(), size_t(2)); // the café is due in a later phase, so it is still accepted
    rig.advance(3);

    // The café's start was tried once and reported once, although many more steps of the
    // transition followed.
    QCOMPARE(failures, QList<AmbientTrack> {AmbientTrack::cafeMurmur});
    QCOMPARE(rig.loop(AmbientTrack::cafeMurmur).plays, 1);
    QVERIFY(!rig.backend->isFading());
    // The failed track leaves the target, yet the rest of the transition is carried out: fire
    // still fades away and rain keeps its level.
    QCOMPARE(rig.backend->ambientTarget(), (AmbientLevels {{AmbientTrack::rain, 0.5}}));
    QCOMPARE(rig.soundingLoops(), 1);
    QCOMPARE(rig.loop(AmbientTrack::rain).volume, layerVolume(0.5));
    QCOMPARE(rig.loop(AmbientTrack::fire).volume, 0.0f);
}

void tst_LocalSoundBackend::failureCallbackMayStartANewTransition()
{
    Bundle files;
    Rig rig(files.bundle(), {u"ambient-cafe"_s});
    int failures = 0;
    rig.backend->setOnAmbientPlaybackFailure([&](AmbientTrack) {
        ++failures;
        // The lambda still needs its captures on the next line, so the backend has to keep the
        // running handler alive even though it has just been replaced.
        rig.backend->setOnAmbientPlaybackFailure({}); // replaces the handler that is running
        // Begins a new transition from inside a step of the old one. Once the handler returns, the
        // old one must not go on, or it would bring rain back or undo the vinyl.
        rig.backend->previewAmbient({{AmbientTrack::vinyl, 0.6}}, 1.0, 0.5);
    });
    rig.backend->previewAmbient(
        {{AmbientTrack::rain, 0.5}, {AmbientTrack::waves, 0.3}, {AmbientTrack::fire, 0.4}}, 1.0, 0);
    rig.advance(0.1);
    rig.backend->previewAmbient({{AmbientTrack::cafeMurmur, 0.7}, {AmbientTrack::rain, 0.5}}, 1.0, 1.6);
    // Long enough for both the old 1.6 s transition and the new 0.5 s one to have ended.
    rig.advance(3);

    QCOMPARE(failures, 1);
    QVERIFY(!rig.backend->isFading());
    QCOMPARE(rig.soundingLoops(), 1);
    QVERIFY(rig.loop(AmbientTrack::vinyl).playing);
    QCOMPARE(rig.loop(AmbientTrack::vinyl).volume, layerVolume(0.6));
}

void tst_LocalSoundBackend::failureCallbackMayDestroyTheBackend()
{
    Bundle files;
    Rig rig(files.bundle(), {u"ambient-cafe"_s});
    // Destroys the backend while one of its own calls is still running, so that call must return
    // without using a member after the handler.
    rig.backend->setOnAmbientPlaybackFailure([&](AmbientTrack) { rig.backend.reset(); });
    rig.backend->previewAmbient(
        {{AmbientTrack::rain, 0.5}, {AmbientTrack::waves, 0.3}, {AmbientTrack::fire, 0.4}}, 1.0, 0);
    rig.advance(0.1);
    rig.backend->previewAmbient({{AmbientTrack::cafeMurmur, 0.7}, {AmbientTrack::rain, 0.5}}, 1.0, 1.6);
    rig.advance(3); // under the address sanitizer, any touch of the freed backend fails here
    QVERIFY(!rig.backend);
    // The destroyed backend leaves no call behind in the clock. This can still be asked because
    // the rig shares the clock's state.
    QCOMPARE(ManualSoundClock::pendingCalls(*rig.time), 0);
}

void tst_LocalSoundBackend::fadeLength_data()
{
    QTest::addColumn<double>("fade");
    QTest::addColumn<double>("expected");
    // A length that is not finite is replaced by 1.6 s, whereas a negative one becomes 0 and so
    // takes effect at once.
    QTest::newRow("not a number") << notANumber << 1.6;
    QTest::newRow("infinite") << infinity << 1.6;
    QTest::newRow("negative") << -1.0 << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("one second") << 1.0 << 1.0;
}

void tst_LocalSoundBackend::fadeLength()
{
    QFETCH(double, fade);
    QFETCH(double, expected);
    Bundle files;
    Rig rig(files.bundle());
    rig.backend->previewAmbient({{AmbientTrack::rain, 0.5}, {AmbientTrack::waves, 0.5}}, 1.0, 0);
    // Two layers are sounding, and both have to leave when fire comes in, so the change has to
    // pass through its phases.
    rig.advance(0);
    rig.backend->previewAmbient({{AmbientTrack::fire, 0.5}}, 1.0, fade);
    if (expected == 0) {
        // Each phase in one step: no pause between them.
        rig.advance(0);
        QVERIFY(!rig.backend->isFading());
        QCOMPARE(rig.soundingLoops(), 1);
        QCOMPARE(rig.loop(AmbientTrack::fire).volume, layerVolume(0.5));
        return;
    }
    // Checks both sides of the deadline: for 1.6 s, still fading at 1.55 s and finished at 1.63 s.
    // The 0.03 s beyond the end leaves room for the last step, as steps come about forty times a
    // second.
    rig.advance(expected - 0.05);
    QVERIFY(rig.backend->isFading());
    rig.advance(0.08);
    QVERIFY(!rig.backend->isFading());
    QCOMPARE(rig.loop(AmbientTrack::fire).volume, layerVolume(0.5));
    QVERIFY(!rig.loop(AmbientTrack::rain).playing);
}

void tst_LocalSoundBackend::stopAmbient()
{
    Bundle files;
    Rig rig(files.bundle());
    // With nothing playing, a fade-out does nothing.
    rig.backend->stopAmbient(true);
    QVERIFY(!rig.backend->isFading());
    QCOMPARE(ManualSoundClock::pendingCalls(*rig.time), 0);

    rig.backend->previewAmbient({{AmbientTrack::rain, 0.5}}, 1.0, 0);
    rig.advance(0.1);
    rig.backend->stopAmbient(true);
    QVERIFY(rig.backend->isFading());
    rig.advance(0.8);
    const float halfway = rig.loop(AmbientTrack::rain).volume;
    QVERIFY(halfway > 0 && halfway < layerVolume(0.5));
    rig.backend->stopAmbient(true); // a fade-out under way goes on as it was
    // Now 1.65 s after the first stop request but just 0.85 s after the second, so a fade-out
    // begun again would not be over yet.
    rig.advance(0.85);
    QVERIFY(!rig.backend->isFading());
    QVERIFY(!rig.loop(AmbientTrack::rain).playing);

    // At once, in the middle of a fade; the next request starts from silence.
    rig.backend->previewAmbient({{AmbientTrack::waves, 0.8}}, 1.0, 1.6);
    rig.advance(0.5);
    // Without a fade, the stop also cancels the transition under way and clears the gains, so
    // nothing remains for the next request to build on.
    rig.backend->stopAmbient(false);
    QVERIFY(!rig.backend->isFading());
    QCOMPARE(rig.soundingLoops(), 0);
    QCOMPARE(rig.loop(AmbientTrack::waves).volume, 0.0f);
    QVERIFY(rig.backend->ambientGains().empty());
    rig.advance(2);
    QCOMPARE(rig.loop(AmbientTrack::waves).volume, 0.0f); // the cancelled fade stays away

    rig.backend->previewAmbient({{AmbientTrack::waves, 0.8}}, 1.0, 1.6);
    // The first step must be at volume 0, not at the level the cancelled fade had reached.
    rig.advance(0);
    QCOMPARE(rig.loop(AmbientTrack::waves).volume, 0.0f);
    rig.advance(1.7);
    QCOMPARE(rig.loop(AmbientTrack::waves).volume, layerVolume(0.8));
}

void tst_LocalSoundBackend::mutedAmbienceStopsButPreviewPlays()
{
    Bundle files;
    Rig rig(files.bundle());
    rig.backend->setAmbient({{AmbientTrack::rain, 0.5}}, 0);
    rig.advance(0.1);
    rig.backend->setMuted(true);
    QCOMPARE(rig.soundingLoops(), 0);
    // While muted, ambience is refused, and the empty answer tells the caller that nothing will
    // sound.
    QCOMPARE(rig.backend->setAmbient({{AmbientTrack::rain, 0.5}}, 0), AmbientTrackSet {});
    QCOMPARE(rig.soundingLoops(), 0);

    // A preview ignores muting and uses the level passed with it in place of the overall volume:
    // 0.5 × 0.8 gives a gain of 0.4, and so a volume of 0.06.
    QCOMPARE(rig.backend->previewAmbient({{AmbientTrack::fire, 0.5}}, 0.8, 0), AmbientTrackSet {AmbientTrack::fire});
    rig.advance(0.1);
    QCOMPARE(rig.loop(AmbientTrack::fire).volume, layerVolume(0.5 * 0.8));
}

void tst_LocalSoundBackend::targetSelection()
{
    Bundle files;
    Rig rig(files.bundle(), {}, {u"ambient-waves"_s});
    QVERIFY(!rig.backend->hasAmbientPlayer(AmbientTrack::waves));
    const AmbientLevels four {
        {AmbientTrack::vinyl, 0.9}, {AmbientTrack::fire, 0.2}, {AmbientTrack::rain, 0.4}, {AmbientTrack::deskHum, 0.5}};
    // At most three tracks are taken, by track order and not by loudness: vinyl is the loudest at
    // 0.9 and is left out, while fire gets in at 0.2.
    QCOMPARE(rig.backend->setAmbient(four, 0),
        (AmbientTrackSet {AmbientTrack::rain, AmbientTrack::deskHum, AmbientTrack::fire}));
    // waves has no player: it still counts towards the first three, then drops out.
    QCOMPARE(rig.backend->setAmbient({{AmbientTrack::rain, 0.4}, {AmbientTrack::waves, 0.5}, {AmbientTrack::fire, 0.5},
                                         {AmbientTrack::vinyl, 0.5}},
                 0),
        (AmbientTrackSet {AmbientTrack::rain, AmbientTrack::fire}));
    rig.advance(0.1);
    // Mix levels are scaled by the overall volume (0.35 by default).
    QCOMPARE(rig.backend->ambientTarget().at(AmbientTrack::rain), 0.4 * double(0.35f));
    QCOMPARE(rig.loop(AmbientTrack::rain).volume, layerVolume(0.4 * double(0.35f)));
}

void tst_LocalSoundBackend::volumeChangeFadesWithoutStartingOrStopping()
{
    Bundle files;
    Rig rig(files.bundle());
    rig.backend->setAmbient({{AmbientTrack::rain, 0.5}}, 0);
    rig.advance(0.1);
    auto &rain = rig.loop(AmbientTrack::rain);
    const float before = rain.volume;
    // Marks where the fade's own volume records will begin, so that those from the setup are not
    // counted.
    const size_t from = rain.volumes.size();

    rig.backend->setVolume(0.7);
    QCOMPARE(rain.volume, before); // the layers keep their level until the ambience is applied again
    rig.backend->setAmbient({{AmbientTrack::rain, 0.5}}, 1.6);
    rig.advance(1.7);
    // The layer was already sounding, so it just changes level: no new start, and no stop that
    // would be heard as a gap.
    QCOMPARE(rain.plays, 1);
    QCOMPARE(rain.stops, 0);
    QCOMPARE(rain.volume, layerVolume(0.5 * double(0.7f)));
    // The level must rise steadily from one record to the next; a dip would mean that the fade had
    // restarted from a lower level.
    for (size_t i = from + 1; i < rain.volumes.size(); ++i)
        QVERIFY(rain.volumes[i] >= rain.volumes[i - 1]);
    // A fade of 1.6 s at that rate makes about 64 steps, so more than 50 leaves some margin while
    // still ruling out a coarse fade.
    QVERIFY(rain.volumes.size() - from > 50); // about forty steps a second
}

void tst_LocalSoundBackend::layerThatFailsMidDecodeIsReported()
{
    // Rain opens as a sound file and fails part-way through decoding, which starts only once the
    // layer plays; fire decodes.
    Bundle files;
    const QString rain = files.path(u"Sounds"_s, u"ambient-rain.m4a"_s);
    const QString fire = files.path(u"Sounds"_s, u"ambient-fire.m4a"_s);
    QVERIFY(QFile::remove(rain) && QFile::remove(fire));
    QVERIFY(QFile::copy(QStringLiteral(PLENK_TEST_DATA_DIR "/channels-change.m4a"), rain));
    QVERIFY(QFile::copy(QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/ambient-fire.m4a"), fire));

    auto factory
        = std::make_unique<EngineSoundPlayerFactory>(std::make_unique<AudioEngine>(AudioEngine::Output::offline));
    // Fetched before the factory is moved into the backend, since the test has no way to reach it
    // afterwards.
    AudioEngine &engine = factory->engine();
    LocalSoundBackend backend(files.bundle(), std::move(factory));
    QVERIFY(backend.hasAmbientPlayer(AmbientTrack::rain));
    std::vector<AmbientTrack> failed;
    backend.setOnAmbientPlaybackFailure([&failed](AmbientTrack track) { failed.push_back(track); });

    const AmbientTrackSet both {AmbientTrack::rain, AmbientTrack::fire};
    // Both tracks are accepted, because the rain file's fault has not shown itself yet; it reaches
    // the test through the callback instead.
    QCOMPARE(backend.setAmbient({{AmbientTrack::rain, 1.0}, {AmbientTrack::fire, 1.0}}, 0.5), both);
    engine.waitForDecoding();
    // The report arrives through the event loop, so the check keeps processing events until it
    // comes or the time limit runs out.
    QTRY_COMPARE(failed, std::vector<AmbientTrack> {AmbientTrack::rain});
    QCOMPARE(backend.playingAmbientTracks(), AmbientTrackSet {AmbientTrack::fire});
    QVERIFY(!backend.ambientTarget().contains(AmbientTrack::rain));
    // This backend runs on real time, so the end of the fade has to be waited for. The extra turns
    // of the event loop also give a second report the chance to show up before the final count.
    QTRY_VERIFY(!backend.isFading());
    QVERIFY(backend.ambientGains().at(AmbientTrack::fire) > 0.0);
    QCOMPARE(failed.size(), size_t(1));
}

// Provides a QCoreApplication, which the event-loop checks need, without requiring a display. The
// include after it brings in the meta-object code, needed here because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(tst_LocalSoundBackend)
#include "tst_localsoundbackend.moc"
