// The backend against a real sound server: a private PulseAudio with a null sink, whose monitor
// is recorded with parec, so the test hears what a user would.

#include "sound/engine/AudioEngine.h"
#include "sound/engine/LocalSoundBackend.h"

#include "platform/ResourceBundle.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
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

private:
    // Records the null sink's monitor while `during` runs and for `seconds` in all.
    QByteArray record(double seconds, const std::function<void()> &during = {});

    QTemporaryDir m_runtime;
    QProcess m_server;
    QString m_socket;
    QString m_parec;
};

void tst_SoundServer::initTestCase()
{
    const QString pulseaudio = QStandardPaths::findExecutable(u"pulseaudio"_s);
    m_parec = QStandardPaths::findExecutable(u"parec"_s);
    if (pulseaudio.isEmpty() || m_parec.isEmpty())
        QSKIP("pulseaudio or parec is not installed");
    QVERIFY(m_runtime.isValid());
    m_socket = m_runtime.filePath(u"native"_s);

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
    if (!m_server.waitForStarted(5000))
        QSKIP("pulseaudio could not start");
    for (int i = 0; i < 100 && !QFileInfo::exists(m_socket); ++i) {
        if (m_server.state() != QProcess::Running)
            QSKIP("pulseaudio exited at start");
        QTest::qWait(50);
    }
    if (!QFileInfo::exists(m_socket))
        QSKIP("pulseaudio did not open its socket");

    // Before anything in this process talks to a sound server.
    qputenv("PULSE_SERVER", (u"unix:"_s + m_socket).toUtf8());
    if (QMediaDevices::audioOutputs().isEmpty())
        QSKIP("Qt Multimedia sees no output on the test server");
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
    parec.terminate();
    parec.waitForFinished(5000);
    QByteArray raw = parec.readAllStandardOutput();
    return raw;
}

void tst_SoundServer::playsCuesAndLayersAndFallsSilent()
{
    auto factory = std::make_unique<EngineSoundPlayerFactory>(std::make_unique<AudioEngine>());
    AudioEngine &engine = factory->engine();
    QVERIFY(engine.isOutputAvailable());
    LocalSoundBackend backend(platform::ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR)), std::move(factory));
    QCOMPARE(backend.availableCueCount(), 5);
    engine.waitForDecoding();

    // A cue: the recording holds it.
    bool started = false;
    const Loudness cue = measure(record(2.5, [&] { started = backend.play(InteractionSound::buttonPress); }));
    QVERIFY(started);
    QVERIFY2(cue.peak > 800, qPrintable(u"cue peak %1"_s.arg(cue.peak)));

    // An ambient layer: sound in every tenth of a second once it has started.
    QCOMPARE(backend.previewAmbient({{AmbientTrack::rain, 1.0}}, 1.0, 0), AmbientTrackSet {AmbientTrack::rain});
    QTest::qWait(300);
    const Loudness layer = measure(record(1.3));
    QVERIFY(layer.windowRms.size() >= 10);
    // The first two tenths are the recorder's own start-up.
    for (size_t i = 2; i < layer.windowRms.size(); ++i)
        QVERIFY2(layer.windowRms[i] > 100, qPrintable(u"layer window rms %1"_s.arg(layer.windowRms[i])));

    // After stopAll: silence, and soon the stream is suspended.
    backend.stopAll();
    QTest::qWait(200);
    const Loudness after = measure(record(1.0));
    QVERIFY2(after.peak <= 2, qPrintable(u"peak after stopAll %1"_s.arg(after.peak)));
    QTRY_VERIFY_WITH_TIMEOUT(engine.isSuspended(), 5000);

    // A cue wakes the suspended stream.
    const Loudness again = measure(record(2.5, [&] { started = backend.play(InteractionSound::toggle); }));
    QVERIFY(started);
    QVERIFY2(again.peak > 400, qPrintable(u"cue after suspension, peak %1"_s.arg(again.peak)));
}

QTEST_GUILESS_MAIN(tst_SoundServer)
#include "tst_soundserver.moc"
