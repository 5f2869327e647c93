#include "sound/engine/AudioEngine.h"

#include "sound/AmbientTrack.h"
#include "sound/engine/WavReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace plenk;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(plenk::AmbientTrack)

namespace {

QString loopPath(AmbientTrack track)
{
    return QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/") + resourceName(track) + u".m4a";
}

QString cuePath(const QString &name)
{
    return QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/") + name + u".wav";
}

AudioClip clipOf(int rate, int channels, std::vector<qint16> samples)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    clip.samples = std::move(samples);
    return clip;
}

// The largest jump between neighbouring samples of channel 0, not counting the seam.
int largestInnerJump(const AudioClip &clip)
{
    int largest = 0;
    for (qsizetype i = 1; i < clip.frames(); ++i)
        largest = std::max(
            largest, std::abs(clip.samples[size_t(i * clip.channels)] - clip.samples[size_t((i - 1) * clip.channels)]));
    return largest;
}

int seamJump(const AudioClip &clip)
{
    return std::abs(clip.samples.front() - clip.samples[size_t((clip.frames() - 1) * clip.channels)]);
}

bool silentAt(const AudioClip &clip, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (clip.samples[size_t(i * clip.channels)] != 0)
            return false;
    return true;
}

std::vector<float> render(AudioEngine &engine, qsizetype frames, qsizetype block = 441)
{
    std::vector<float> out(size_t(2 * frames));
    for (qsizetype at = 0; at < frames; at += block)
        engine.renderOffline(out.data() + 2 * at, std::min(block, frames - at));
    return out;
}

} // namespace

class tst_AudioEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodedLoopsJoinWithoutASeam_data();
    void decodedLoopsJoinWithoutASeam();
    void loopingIsSampleExact();
    void volumeChangesAreRamped();
    void stopFadesOutInsteadOfCutting();
    void cueEndsOnItsOwn();
    void mixingNeverPassesFullScale();
    void loopStartedBeforeDecodingBeginsAtItsStart();
    void refusedLoopFiles();
    void noOutputDeviceRefusesStarts();
};

void tst_AudioEngine::decodedLoopsJoinWithoutASeam_data()
{
    QTest::addColumn<AmbientTrack>("track");
    for (const AmbientTrack track : allAmbientTracks)
        QTest::newRow(qPrintable(resourceName(track))) << track;
}

void tst_AudioEngine::decodedLoopsJoinWithoutASeam()
{
    QFETCH(AmbientTrack, track);
    const auto decoded = decodeAudioFile(loopPath(track));
    QVERIFY2(decoded.has_value(), qPrintable(message(decoded.error())));
    const qsizetype tenMs = decoded->sampleRate / 100;
    QVERIFY(decoded->frames() > decoded->sampleRate * 8);
    // No priming silence in front, no padding behind, and the last sample leads into the first
    // no more sharply than any two neighbours inside the loop.
    QVERIFY(!silentAt(*decoded, 0, tenMs));
    QVERIFY(!silentAt(*decoded, decoded->frames() - tenMs, tenMs));
    QVERIFY(seamJump(*decoded) <= largestInnerJump(*decoded));

    for (const int rate : {48000, 44100}) {
        const auto converted = resampleClip(*decoded, rate, true);
        QVERIFY(converted.has_value());
        const qsizetype expected = qsizetype(std::llround(double(decoded->frames()) * rate / decoded->sampleRate));
        QCOMPARE(converted->frames(), expected);
        QVERIFY2(seamJump(*converted) <= largestInnerJump(*converted),
            qPrintable(u"%1 Hz: seam %2, largest inner %3"_s.arg(rate)
                           .arg(seamJump(*converted))
                           .arg(largestInnerJump(*converted))));
    }
}

void tst_AudioEngine::loopingIsSampleExact()
{
    AudioEngine engine(AudioEngine::Output::offline, 48000);
    std::vector<qint16> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16((int(i) * 37) % 20000 - 10000);
    const ClipSource *source = engine.addClip(clipOf(48000, 1, samples));
    QVERIFY(source);
    auto voice = engine.makeVoice(source, true);
    voice->setVolume(1.0f);
    voice->setPosition(0.0);
    QVERIFY(voice->play());

    const std::vector<float> out = render(engine, 3333, 257);
    for (size_t i = 0; i < 3333; ++i) {
        const float expected = float(samples[i % samples.size()]) / 32768.0f;
        QCOMPARE(out[2 * i], expected);
        QCOMPARE(out[2 * i + 1], expected);
    }
    QVERIFY(voice->isPlaying());
}

void tst_AudioEngine::volumeChangesAreRamped()
{
    AudioEngine engine(AudioEngine::Output::offline, 48000);
    const ClipSource *source = engine.addClip(clipOf(48000, 1, std::vector<qint16>(4800, 16384))); // 0.5 DC
    auto voice = engine.makeVoice(source, true);
    voice->setVolume(0.0f);
    QVERIFY(voice->play());
    render(engine, 100);

    const int ramp = int(std::lround(AudioMixer::rampSeconds * 48000));
    const float largestStep = 0.5f / float(ramp) * 1.001f;

    // From silence to full volume in one change, then a fade's 25 ms steps up and down.
    std::vector<float> levels;
    voice->setVolume(1.0f);
    for (const float sample : render(engine, 2 * ramp))
        levels.push_back(sample);
    QCOMPARE(levels[levels.size() - 1], 0.5f);
    const std::vector<float> targets {0.8f, 0.6f, 0.3f, 0.05f, 0.0f};
    for (const float target : targets) {
        voice->setVolume(target);
        for (const float sample : render(engine, 1200))
            levels.push_back(sample);
    }
    QCOMPARE(levels.back(), 0.0f);

    // Left channel only (every other value); rising while heading up, falling after.
    float previous = 0.0f;
    const size_t peak = size_t(2 * 2 * ramp);
    for (size_t i = 0; i < levels.size(); i += 2) {
        const float step = levels[i] - previous;
        QVERIFY2(std::fabs(step) <= largestStep, qPrintable(u"step %1 at %2"_s.arg(step).arg(i / 2)));
        if (i < peak)
            QVERIFY(step >= 0);
        else
            QVERIFY(step <= 0);
        previous = levels[i];
    }
}

void tst_AudioEngine::stopFadesOutInsteadOfCutting()
{
    AudioEngine engine(AudioEngine::Output::offline, 48000);
    const ClipSource *source = engine.addClip(clipOf(48000, 1, std::vector<qint16>(48000, 16384)));
    auto voice = engine.makeVoice(source, false);
    voice->setVolume(1.0f);
    QVERIFY(voice->play());
    render(engine, 480);
    voice->stop();
    QVERIFY(!voice->isPlaying());

    const int declick = int(std::lround(AudioMixer::declickSeconds * 48000));
    const std::vector<float> out = render(engine, 2 * declick);
    float previous = 0.5f;
    for (int i = 0; i < 2 * declick; ++i) {
        const float sample = out[size_t(2 * i)];
        QVERIFY(sample <= previous);
        QVERIFY(previous - sample <= 0.5f / float(declick) * 1.001f);
        previous = sample;
    }
    QCOMPARE(previous, 0.0f);
}

void tst_AudioEngine::cueEndsOnItsOwn()
{
    AudioEngine engine(AudioEngine::Output::offline, 48000);
    const ClipSource *source = engine.addClip(clipOf(24000, 1, std::vector<qint16>(2400, 1000))); // 0.1 s
    QCOMPARE(source->clip.load()->frames(), qsizetype(4800)); // converted to the mixing rate
    auto voice = engine.makeVoice(source, false);
    voice->setVolume(1.0f);
    QVERIFY(voice->play());
    QVERIFY(voice->isPlaying());
    render(engine, 4000);
    QVERIFY(voice->isPlaying());
    render(engine, 1000);
    QVERIFY(!voice->isPlaying());
    const std::vector<float> after = render(engine, 1000);
    QVERIFY(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));

    // Played again, it starts from its beginning.
    QVERIFY(voice->play());
    QVERIFY(render(engine, 100)[100] != 0.0f);
}

void tst_AudioEngine::mixingNeverPassesFullScale()
{
    AudioEngine engine(AudioEngine::Output::offline, 48000);
    std::vector<std::unique_ptr<AudioVoice>> voices;
    for (const AmbientTrack track : {AmbientTrack::rain, AmbientTrack::fire, AmbientTrack::thunder}) {
        const auto source = engine.addLoopFile(loopPath(track));
        QVERIFY(source.has_value());
        voices.push_back(engine.makeVoice(*source, true));
    }
    for (const QString &name : {u"sound-success"_s, u"sound-panel-open-midnight"_s}) {
        QFile file(cuePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto clip = readWav(file.readAll());
        QVERIFY(clip.has_value());
        voices.push_back(engine.makeVoice(engine.addClip(*clip), false));
    }
    engine.waitForDecoding();

    // At the levels the backend uses (layers at most 0.15, cues at most 0.35) the limiter stays
    // out of the way; with every voice at full gain it holds the sum inside full scale.
    for (const float layer : {0.15f, 1.0f}) {
        for (size_t i = 0; i < voices.size(); ++i) {
            voices[i]->setVolume(i < 3 ? layer : layer * 0.35f / 0.15f);
            voices[i]->setPosition(0);
            QVERIFY(voices[i]->play());
        }
        const std::vector<float> out = render(engine, 48000 * 2, 1024);
        float peak = 0;
        for (const float sample : out)
            peak = std::max(peak, std::fabs(sample));
        QVERIFY2(peak < 1.0f, qPrintable(QString::number(peak)));
        if (layer < 1.0f)
            QVERIFY2(peak < 0.8f, qPrintable(QString::number(peak)));
        else
            QVERIFY(peak > 0.8f); // the sum really was too loud, and the limiter held it
    }
}

void tst_AudioEngine::loopStartedBeforeDecodingBeginsAtItsStart()
{
    AudioEngine engine(AudioEngine::Output::offline, 48000);
    const auto source = engine.addLoopFile(loopPath(AmbientTrack::waves));
    QVERIFY(source.has_value());
    auto voice = engine.makeVoice(*source, true);
    voice->setVolume(1.0f);
    QVERIFY(voice->play());
    // Whether or not the decoder has finished by now, the voice waits silently at its start.
    std::vector<float> out = render(engine, 4800);
    engine.waitForDecoding();
    const std::vector<float> rest = render(engine, 4800);
    out.insert(out.end(), rest.begin(), rest.end());

    const AudioClip &clip = *(*source)->clip.load();
    const auto first = std::find_if(out.begin(), out.end(), [](float s) { return s != 0.0f; });
    QVERIFY(first != out.end());
    const size_t offset = size_t(first - out.begin()) / 2 * 2;
    for (size_t i = 0; i < 1000; ++i)
        QCOMPARE(out[offset + 2 * i], float(clip.samples[i]) / 32768.0f);
    QVERIFY(voice->isPlaying());
}

void tst_AudioEngine::refusedLoopFiles()
{
    QTemporaryDir dir;
    const QString disguised = dir.filePath(u"ambient-rain.m4a"_s);
    QVERIFY(QFile::copy(cuePath(u"sound-button"_s), disguised)); // a WAV file under an .m4a name

    AudioEngine engine(AudioEngine::Output::offline, 48000);
    QCOMPARE(engine.addLoopFile(dir.filePath(u"missing.m4a"_s)).error(), AudioDecodeError::cannotOpen);
    QCOMPARE(engine.addLoopFile(disguised).error(), AudioDecodeError::cannotOpen);
    // An MPEG-4 file whose stream turns from stereo to mono halfway: the later frames no longer
    // fit the converter set up from the first, so the file is refused, not read out of bounds.
    const QString channelsChange = QStringLiteral(PLENK_TEST_DATA_DIR "/channels-change.m4a");
    QCOMPARE(decodeAudioFile(channelsChange).error(), AudioDecodeError::decodeFailed);
    // The same file as a loop opens, and a start is refused once the decoder has given up.
    const auto source = engine.addLoopFile(channelsChange);
    QVERIFY(source);
    auto voice = engine.makeVoice(*source, true);
    engine.waitForDecoding();
    QVERIFY((*source)->failed.load());
    QVERIFY(!voice->play());
}

void tst_AudioEngine::noOutputDeviceRefusesStarts()
{
    // A sound server that is not there (and, being named, is not spawned either).
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", (u"unix:"_s + nowhere.filePath(u"none"_s)).toUtf8());
    const auto outputLoaded = [] {
        QFile maps(u"/proc/self/maps"_s);
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libplenk_pulse_output.so");
    };
    AudioEngine engine(AudioEngine::Output::device);
    QSignalSpy lost(&engine, &AudioEngine::outputLost);
    // Nothing of the sound library is loaded before the event loop turns.
    QVERIFY(!outputLoaded());
    // Counted as there until the connection fails, so that nothing is refused at start-up.
    QTRY_VERIFY(!engine.isOutputAvailable());
    QCOMPARE(lost.count(), 1);
    QVERIFY(outputLoaded());
    const ClipSource *source = engine.addClip(clipOf(48000, 1, std::vector<qint16>(480, 100)));
    auto voice = engine.makeVoice(source, false);
    QVERIFY(!voice->play());
    QVERIFY(!voice->isPlaying());
}

QTEST_GUILESS_MAIN(tst_AudioEngine)
#include "tst_audioengine.moc"
