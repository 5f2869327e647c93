// The backend against a real sound server: a private PulseAudio with a null sink, whose monitor
// is recorded with parec, so the test hears what a user would.

#include "sound/SoundService.h"
#include "sound/engine/AudioEngine.h"
#include "sound/engine/EngineSoundPlayerFactory.h"
#include "sound/engine/LocalSoundBackend.h"

#include "platform/ResourceBundle.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

constexpr int rate = 48000;

struct Loudness {
    int peak = 0;
    std::vector<double> windowRms; // per 100 ms
};

Loudness measure(const QByteArray &raw)
{
    Loudness result;
    const auto *samples = reinterpret_cast<const qint16 *>(raw.constData());
    const qsizetype count = raw.size() / 2;
    const qsizetype window = rate / 10 * 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        result.peak = std::max(result.peak, std::abs(int(samples[i])));
        sum += double(samples[i]) * samples[i];
        if ((i + 1) % window == 0) {
            result.windowRms.push_back(std::sqrt(sum / double(window)));
            sum = 0;
        }
    }
    return result;
}

} // namespace

class tst_SoundServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void playsCuesAndLayersAndFallsSilent();
    void lostServerIsReportedAndAmbienceReturns();

private:
    // Starts the private server; false (with a reason in m_skip) when it cannot run here.
    bool startServer();
    QString m_skip;
    // Records the null sink's monitor while `during` runs and for `seconds` in all.
    QByteArray record(double seconds, const std::function<void()> &during = {});

    QTemporaryDir m_runtime;
    QProcess m_server;
    QString m_socket;
    QString m_parec;
};

void tst_SoundServer::initTestCase()
{
    m_parec = QStandardPaths::findExecutable(u"parec"_s);
    if (m_parec.isEmpty())
        QSKIP("parec is not installed");
    QVERIFY(m_runtime.isValid());
    m_socket = m_runtime.filePath(u"native"_s);
    if (!startServer())
        QSKIP(qPrintable(m_skip));
    // Before anything in this process talks to a sound server.
    qputenv("PULSE_SERVER", (u"unix:"_s + m_socket).toUtf8());
}

bool tst_SoundServer::startServer()
{
    const QString pulseaudio = QStandardPaths::findExecutable(u"pulseaudio"_s);
    if (pulseaudio.isEmpty()) {
        m_skip = u"pulseaudio is not installed"_s;
        return false;
    }
    // A server of our own: no configuration files, a private runtime folder (it refuses a
    // shared one when running as root) and anonymous clients. It leaves by itself ten seconds
    // after its last client, should this test die before it can stop it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    env.insert(u"HOME"_s, m_runtime.path());
    env.insert(u"PULSE_RUNTIME_PATH"_s, m_runtime.filePath(u"pulse"_s));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(pulseaudio,
        {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=10"_s, u"--use-pid-file=false"_s, u"--system=false"_s,
            u"--disallow-exit=true"_s, u"--log-level=error"_s, u"-L"_s,
            u"module-null-sink sink_name=plenk_test rate=48000"_s, u"-L"_s,
            u"module-native-protocol-unix auth-anonymous=1 socket="_s + m_socket});
    if (!m_server.waitForStarted(5000)) {
        m_skip = u"pulseaudio could not start"_s;
        return false;
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(m_socket); ++i) {
        if (m_server.state() != QProcess::Running) {
            m_skip = u"pulseaudio exited at start"_s;
            return false;
        }
        QTest::qWait(50);
    }
    if (!QFileInfo::exists(m_socket)) {
        m_skip = u"pulseaudio did not open its socket"_s;
        return false;
    }
    return true;
}

void tst_SoundServer::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
}

QByteArray tst_SoundServer::record(double seconds, const std::function<void()> &during)
{
    QProcess parec;
    parec.start(m_parec,
        {u"--server=unix:"_s + m_socket, u"--device=plenk_test.monitor"_s, u"--raw"_s, u"--format=s16le"_s,
            u"--rate=48000"_s, u"--channels=2"_s, u"--latency-msec=20"_s});
    if (!parec.waitForStarted(5000))
        return {};
    QTest::qWait(300); // connected and streaming before anything plays
    if (during)
        during();
    QTest::qWait(int((seconds - 0.3) * 1000));
    // The null sink hands its monitor whole blocks of its latency, which only a low-latency
    // stream shortens: wait for the rest of the span to arrive, then keep just the span.
    const qsizetype wanted = qsizetype(seconds * rate) * 4;
    for (int i = 0; i < 60 && parec.bytesAvailable() < wanted; ++i)
        QTest::qWait(50);
    parec.terminate();
    parec.waitForFinished(5000);
    return parec.readAllStandardOutput().left(wanted);
}

void tst_SoundServer::playsCuesAndLayersAndFallsSilent()
{
    // A cue asked for as soon as the backend exists, before its engine has reached the server
    // (which waits for the event loop): the recording holds it.
    std::unique_ptr<LocalSoundBackend> made;
    AudioEngine *madeEngine = nullptr;
    bool started = false;
    const Loudness cue = measure(record(2.5, [&] {
        auto factory = std::make_unique<EngineSoundPlayerFactory>(std::make_unique<AudioEngine>());
        madeEngine = &factory->engine();
        made = std::make_unique<LocalSoundBackend>(
            platform::ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR)), std::move(factory));
        QVERIFY(madeEngine->isOutputAvailable());
        started = made->play(InteractionSound::buttonPress);
    }));
    QVERIFY(started);
    QVERIFY2(cue.peak > 800, qPrintable(u"cue peak %1"_s.arg(cue.peak)));
    LocalSoundBackend &backend = *made;
    AudioEngine &engine = *madeEngine;
    QCOMPARE(backend.availableCueCount(), 5);
    engine.waitForDecoding();

    // An ambient layer: sound in every tenth of a second once it has started.
    QCOMPARE(backend.previewAmbient({{AmbientTrack::rain, 1.0}}, 1.0, 0), AmbientTrackSet {AmbientTrack::rain});
    QTest::qWait(300);
    const Loudness layer = measure(record(1.3));
    QVERIFY(layer.windowRms.size() >= 10);
    // The first two tenths are the recorder's own start-up.
    for (size_t i = 2; i < layer.windowRms.size(); ++i)
        QVERIFY2(layer.windowRms[i] > 100, qPrintable(u"layer window rms %1"_s.arg(layer.windowRms[i])));

    // After stopAll: silence at once (what the ambience's stream had buffered is dropped).
    backend.stopAll();
    QTest::qWait(500);
    // Past the recorder's own first two tenths (the sink may still hand over a block it
    // rendered before the stop).
    const Loudness after = measure(record(1.0).mid(rate / 5 * 4));
    QString windows;
    for (const double rms : after.windowRms)
        windows += QString::number(int(rms)) + u' ';
    QVERIFY2(after.peak <= 2, qPrintable(u"peak after stopAll %1, rms by tenths %2"_s.arg(after.peak).arg(windows)));
    // Soon no stream is left open at the server.
    QTRY_VERIFY_WITH_TIMEOUT(engine.isIdle(), 5000);

    // A cue opens a stream again.
    const Loudness again = measure(record(2.5, [&] { started = backend.play(InteractionSound::toggle); }));
    QVERIFY(started);
    QVERIFY2(again.peak > 400, qPrintable(u"cue after an idle spell, peak %1"_s.arg(again.peak)));
}

void tst_SoundServer::lostServerIsReportedAndAmbienceReturns()
{
    auto defaults = platform::UserDefaults::inMemory();
    SoundService sound(
        *defaults, std::make_unique<LocalSoundBackend>(platform::ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR))));
    sound.setVolume(1.0);
    sound.selectSpace(SpacePreset::rainyWindow, false);
    QVERIFY(sound.isAmbientPlaying());
    QTest::qWait(4500); // decoded, faded in and through the stream's buffer
    const auto loud = [](const Loudness &level) {
        QString shown;
        for (const double rms : level.windowRms)
            shown += QString::number(int(rms)) + u' ';
        return std::pair {std::ranges::count_if(level.windowRms, [](double rms) { return rms > 30; }) >= 5, shown};
    };
    const auto before = loud(measure(record(1.2)));
    QVERIFY2(before.first, qPrintable(before.second));

    // The server dies: within two seconds the ambience no longer claims to play, and no cue
    // preview is offered.
    QElapsedTimer sinceLoss;
    m_server.kill();
    QVERIFY(m_server.waitForFinished(5000));
    sinceLoss.start();
    QTRY_VERIFY_WITH_TIMEOUT(!sound.isAmbientPlaying(), 2000);
    QVERIFY2(sinceLoss.elapsed() < 2000, qPrintable(QString::number(sinceLoss.elapsed())));
    QCOMPARE(sound.cueStatus(), SoundService::noSoundServerText);
    QVERIFY(sound.ambientStatus() != AmbientStatus::playing);

    // It comes back on the same socket: the selected ambience plays again, unasked.
    QFile::remove(m_socket);
    QVERIFY2(startServer(), qPrintable(m_skip));
    QTRY_VERIFY_WITH_TIMEOUT(sound.isAmbientPlaying(), 15000);
    QCOMPARE(sound.cueStatus(), std::nullopt);
    QTest::qWait(4500);
    const auto after = loud(measure(record(1.2)));
    QVERIFY2(after.first, qPrintable(after.second));
}

QTEST_GUILESS_MAIN(tst_SoundServer)
#include "tst_soundserver.moc"
