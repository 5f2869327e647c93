// What Plenk costs next to a bare Qt window measured in the same run (and, as a reference, the
// desktop's Mines and Solitaire games when installed): start to first window,
// resident memory 3 s after it, and wake-ups a second (voluntary context switches of every
// thread, from /proc) with the window active, shown while another window has the focus, and
// hidden. While Plenk's window is active, Home's living scene plays at up to 16 frames a second;
// it stands still once the window loses the focus. Then the ambience:
// three layers for a minute, CPU of Plenk plus the sound server and Plenk's wake-ups, against
// paplay playing one loop at its default buffer on the same private server.
//
// Needs an X display (scripts/run-benchmarks provides Xvfb), pulseaudio and paplay; it says so and
// skips what it cannot measure. PLENK_BENCH_ROUNDS (5), PLENK_BENCH_IDLE_SECONDS (10) and
// PLENK_BENCH_AMBIENCE_SECONDS (60) set the lengths.
#include "sound/SoundService.h"
#include "sound/engine/AudioDecoder.h"
#include "sound/engine/AudioEngine.h"
#include "sound/engine/WavReader.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

double now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void sleepFor(double seconds)
{
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Voluntary context switches of each thread of `pid`: each is the thread going to sleep and so,
// later, waking up. Involuntary ones are preemption by other work on the machine, not wake-ups.
std::map<QString, long long> switches(pid_t pid)
{
    std::map<QString, long long> threads;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + u"/status"_s));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                threads[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return threads;
}

// Wake-ups a second since `before`, of the threads alive now (one that ended meanwhile is lost).
double wakesSince(pid_t pid, const std::map<QString, long long> &before, double seconds)
{
    long long total = 0;
    const bool show = qEnvironmentVariableIsSet("PLENK_BENCH_THREADS");
    for (const auto &[thread, count] : switches(pid)) {
        const auto earlier = before.find(thread);
        const long long woke = count - (earlier != before.end() ? earlier->second : 0);
        total += woke;
        if (show && woke > 0) {
            QFile comm(u"/proc/%1/task/%2/comm"_s.arg(pid).arg(thread));
            (void)comm.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "    thread %s %s: %.2f/s\n", qPrintable(thread), comm.readAll().trimmed().constData(),
                double(woke) / seconds);
        }
    }
    return double(total) / seconds;
}

// CPU seconds of each live thread of `pid`, in nanoseconds from the scheduler (/proc/stat's
// clock ticks are 10 ms, coarse beside a quiet player).
std::map<QString, double> threadCpuSeconds(pid_t pid)
{
    std::map<QString, double> threads;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + u"/schedstat"_s));
        if (schedstat.open(QIODevice::ReadOnly))
            threads[task] = schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return threads;
}

// CPU seconds `pid` spent since `before`, in the threads alive now (like wakesSince).
double cpuSince(pid_t pid, const std::map<QString, double> &before)
{
    double total = 0;
    const bool show = qEnvironmentVariableIsSet("PLENK_BENCH_THREADS");
    for (const auto &[thread, seconds] : threadCpuSeconds(pid)) {
        const auto earlier = before.find(thread);
        const double spent = seconds - (earlier != before.end() ? earlier->second : 0);
        total += spent;
        if (show && spent > 0) {
            QFile comm(u"/proc/%1/task/%2/comm"_s.arg(pid).arg(thread));
            (void)comm.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "    thread %s %s: %.3f s CPU\n", qPrintable(thread),
                comm.readAll().trimmed().constData(), spent);
        }
    }
    return total;
}

double rssMegabytes(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

pid_t spawn(const QStringList &command, const QStringList &extraEnvironment)
{
    std::vector<QByteArray> args;
    for (const QString &arg : command)
        args.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const QString &entry : extraEnvironment)
        env.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        sleepFor(0.05);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Watches the X server for the first top-level window that maps.
class MapWatcher {
public:
    MapWatcher()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }
    [[nodiscard]] bool ok() const { return m_ok; }

    // The mapped window and the moment it mapped, or nothing within `timeout` seconds.
    std::optional<std::pair<xcb_window_t, double>> waitForMap(double timeout)
    {
        const double until = now() + timeout;
        while (now() < until) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                    && !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                free(event);
                if (mapped)
                    return std::pair {window, now()};
            }
            pollfd fd {xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, 20);
        }
        return std::nullopt;
    }
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }
    // The keyboard focus leaves every window, as when the user works in another application.
    void focusElsewhere()
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    void unmap(xcb_window_t window)
    {
        xcb_unmap_window(m_connection, window);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection = nullptr;
    bool m_ok = false;
};

struct Run {
    double startSeconds = 0;
    double rss = 0;
    double wakesActive = 0;
    double wakesVisible = 0;
    double wakesHidden = 0;
};

std::optional<Run> measureWindow(MapWatcher &x, const QStringList &command, const QStringList &env, double idleSeconds)
{
    x.drain();
    const double started = now();
    const pid_t pid = spawn(command, env);
    if (pid <= 0)
        return std::nullopt;
    const auto mapped = x.waitForMap(20);
    if (!mapped) {
        stop(pid);
        return std::nullopt;
    }
    Run run;
    run.startSeconds = mapped->second - started;
    sleepFor(3);
    run.rss = rssMegabytes(pid);
    auto before = switches(pid);
    sleepFor(idleSeconds);
    run.wakesActive = wakesSince(pid, before, idleSeconds);
    x.focusElsewhere();
    sleepFor(1);
    before = switches(pid);
    sleepFor(idleSeconds);
    run.wakesVisible = wakesSince(pid, before, idleSeconds);
    x.unmap(mapped->first);
    sleepFor(1);
    before = switches(pid);
    sleepFor(idleSeconds);
    run.wakesHidden = wakesSince(pid, before, idleSeconds);
    stop(pid);
    return run;
}

// A private sound server with a null sink, as the sound-server test uses.
struct SoundServer {
    QTemporaryDir dir;
    QProcess process;
    QString socket;

    bool start()
    {
        const QString pulseaudio = QStandardPaths::findExecutable(u"pulseaudio"_s);
        if (pulseaudio.isEmpty() || !dir.isValid())
            return false;
        socket = dir.filePath(u"native"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"PULSE_RUNTIME_PATH"_s, dir.filePath(u"pulse"_s));
        process.setProcessEnvironment(env);
        process.start(pulseaudio,
            {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=false"_s, u"--system=false"_s,
                u"--log-level=error"_s, u"-L"_s, u"module-null-sink sink_name=bench rate=48000"_s, u"-L"_s,
                u"module-native-protocol-unix auth-anonymous=1 socket="_s + socket});
        if (!process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            sleepFor(0.05);
        return QFileInfo::exists(socket);
    }
    ~SoundServer()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// Private folders for Plenk, its welcome done; `ambience` picks three layers, otherwise the
// ambience is switched off so that the idle figures are idle.
QStringList plenkEnvironment(const QString &root, bool ambience)
{
    const QStringList env {u"HOME="_s + root + u"/home"_s, u"XDG_CONFIG_HOME="_s + root + u"/config"_s,
        u"XDG_DATA_HOME="_s + root + u"/data"_s, u"XDG_CACHE_HOME="_s + root + u"/cache"_s,
        u"XDG_RUNTIME_DIR="_s + root + u"/runtime"_s};
    for (const QString &entry : env)
        QDir().mkpath(entry.section(u'=', 1));
    QFile::setPermissions(
        root + u"/runtime"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &entry : env)
        qputenv(entry.section(u'=', 0, 0).toUtf8(), entry.section(u'=', 1).toUtf8());
    const auto paths = platform::AppPaths::fromEnvironment();
    auto defaults = platform::UserDefaults::open(paths.defaultsDatabase());
    if (defaults) {
        defaults->setValue(u"plenk.welcome.completed.v1"_s, QCborValue(true));
        SoundService sound(*defaults);
        sound.selectSpace(SpacePreset::morningCafe, false);
        sound.setAmbientEnabled(ambience);
        sound.setLayer(AmbientTrack::rain, true);
        sound.setLayer(AmbientTrack::fire, true);
        sound.saveMixes();
    }
    return env;
}

// One loop as a WAV file long enough for the ambience span, for paplay.
bool writeLoopWav(const QString &path, double seconds)
{
    const auto clip = decodeAudioFile(QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/ambient-cafe.m4a"));
    if (!clip || clip->frames() == 0)
        return false;
    const qint64 frames = qint64(seconds * clip->sampleRate);
    QByteArray data;
    data.reserve(int(frames * clip->channels * 2));
    for (qint64 i = 0; i < frames; ++i) {
        const qint16 *frame = clip->samples.data() + (i % clip->frames()) * clip->channels;
        data.append(reinterpret_cast<const char *>(frame), clip->channels * 2);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    file.write("RIFF" + u32(quint32(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(quint16(clip->channels))
        + u32(quint32(clip->sampleRate)) + u32(quint32(clip->sampleRate * clip->channels * 2))
        + u16(quint16(clip->channels * 2)) + u16(16) + "data" + u32(quint32(data.size())));
    file.write(data);
    return true;
}

struct PlayCost {
    double clientCpu = 0;
    double serverCpu = 0;
    double wakes = 0; // client only
    [[nodiscard]] double cpu() const { return clientCpu + serverCpu; }
};

PlayCost measurePlayback(pid_t client, pid_t server, double seconds)
{
    const auto clientBefore = threadCpuSeconds(client);
    const auto serverBefore = threadCpuSeconds(server);
    const auto before = switches(client);
    sleepFor(seconds);
    return {cpuSince(client, clientBefore), cpuSince(server, serverBefore), wakesSince(client, before, seconds)};
}

// Milliseconds from a cue's trigger to its first sound at the null sink's monitor, or -1. A
// silent low-latency stream keeps the sink's blocks short, so the monitor arrives as it is
// played and the bytes read at the trigger mark the trigger's place in the recording.
double cueLatencyMs(const QString &socket)
{
    const QString parec = QStandardPaths::findExecutable(u"parec"_s);
    const QString pacat = QStandardPaths::findExecutable(u"pacat"_s);
    QFile wav(QStringLiteral(PLENK_RESOURCES_DIR "/Sounds/sound-button.wav"));
    if (parec.isEmpty() || pacat.isEmpty() || !wav.open(QIODevice::ReadOnly))
        return -1;
    const auto clip = readWav(wav.readAll());
    if (!clip)
        return -1;
    const QString server = u"--server=unix:"_s + socket;
    QProcess keeper;
    keeper.setStandardInputFile(u"/dev/zero"_s);
    keeper.start(pacat, {server, u"--playback"_s, u"--raw"_s, u"--latency-msec=10"_s});
    QProcess recorder;
    recorder.start(parec,
        {server, u"--device=bench.monitor"_s, u"--raw"_s, u"--format=s16le"_s, u"--rate=48000"_s, u"--channels=2"_s,
            u"--latency-msec=5"_s});
    AudioEngine engine;
    const ClipSource *source = engine.addClip(*clip);
    auto voice = engine.makeVoice(source, false);
    voice->setVolume(0.35f);
    QByteArray recorded;
    const auto pump = [&](double seconds) {
        const double until = now() + seconds;
        while (now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            recorder.waitForReadyRead(5);
            recorded += recorder.readAllStandardOutput();
        }
    };
    pump(1.5);
    const qsizetype triggerFrame = recorded.size() / 4;
    if (!voice->play())
        return -1;
    pump(1.0);
    recorder.kill();
    keeper.kill();
    recorder.waitForFinished();
    keeper.waitForFinished();
    const auto *samples = reinterpret_cast<const qint16 *>(recorded.constData());
    for (qsizetype frame = triggerFrame; frame < recorded.size() / 4; ++frame)
        if (std::abs(samples[2 * frame]) > 200)
            return double(frame - triggerFrame) * 1000.0 / 48000.0;
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv); // the settings store wants an application object
    const int rounds = envInt("PLENK_BENCH_ROUNDS", 5);
    const double idleSeconds = envInt("PLENK_BENCH_IDLE_SECONDS", 10);
    const double ambienceSeconds = envInt("PLENK_BENCH_AMBIENCE_SECONDS", 60);

    // The children draw on the display, whatever platform this process was given.
    qputenv("QT_QPA_PLATFORM", "xcb");
    MapWatcher x;
    if (!x.ok()) {
        std::printf("footprint: no X display; skipped (run through scripts/run-benchmarks)\n");
        return 0;
    }
    SoundServer server;
    const bool haveServer = server.start();
    const QString pulse = u"PULSE_SERVER=unix:"_s + server.socket;
    QTemporaryDir root;
    const QStringList idleEnv = plenkEnvironment(root.filePath(u"idle"_s), false) + QStringList {pulse};
    const QStringList bareEnv {pulse};

    // Interleaved, so that a change in the machine's load touches each alike. Other small games
    // of the desktop are measured too when installed, as a reference.
    struct Subject {
        const char *name;
        QStringList command;
        QStringList env;
        std::vector<Run> runs;
    };
    std::vector<Subject> subjects {
        {"Plenk", {QStringLiteral(PLENK_BINARY)}, idleEnv, {}},
        {"bare Qt window", {QStringLiteral(BARE_WINDOW_BINARY)}, bareEnv, {}},
    };
    for (const char *program : {"gnome-mines", "sol"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (path.isEmpty()) // Debian installs games outside the usual PATH
            path = QStandardPaths::findExecutable(QString::fromLatin1(program), {u"/usr/games"_s});
        if (!path.isEmpty())
            subjects.push_back(
                {program, {path}, plenkEnvironment(root.filePath(QString::fromLatin1(program)), false), {}});
    }
    for (int round = 0; round < rounds; ++round) {
        // Every other round in the reverse order, so that none always starts first or after the
        // same neighbour (whose exit may still be freeing memory or the X server's resources).
        for (size_t i = 0; i < subjects.size(); ++i) {
            Subject &subject = subjects[round % 2 == 0 ? i : subjects.size() - 1 - i];
            if (const auto run = measureWindow(x, subject.command, subject.env, idleSeconds))
                subject.runs.push_back(*run);
        }
    }
    if (subjects[0].runs.empty() || subjects[1].runs.empty()) {
        std::printf("footprint: a window never mapped; skipped\n");
        return 1;
    }
    const auto figure = [](const std::vector<Run> &runs, double Run::*field) {
        std::vector<double> values;
        for (const Run &run : runs)
            values.push_back(run.*field);
        return values.empty() ? 0.0 : median(values);
    };
    std::printf("footprint, medians of %d rounds (Plenk | bare Qt window | ratio", rounds);
    for (size_t i = 2; i < subjects.size(); ++i)
        std::printf(" | %s", subjects[i].name);
    std::printf(")\n");
    const auto row = [&](const char *name, double Run::*field, double scale, const char *unit) {
        const double p = figure(subjects[0].runs, field) * scale;
        const double b = figure(subjects[1].runs, field) * scale;
        std::printf("  %-36s %9.2f %-4s | %9.2f %-4s | %s", name, p, unit, b, unit,
            b > 0 ? qPrintable(QString::number(p / b, 'f', 2) + u'x') : "-");
        for (size_t i = 2; i < subjects.size(); ++i)
            std::printf(" | %9.2f %-4s", figure(subjects[i].runs, field) * scale, unit);
        std::printf("\n");
    };
    row("start to first window", &Run::startSeconds, 1000, "ms");
    row("RSS 3 s after the window", &Run::rss, 1, "MB");
    row("wake-ups/s window active", &Run::wakesActive, 1, "/s");
    row("wake-ups/s idle, visible, not active", &Run::wakesVisible, 1, "/s");
    row("wake-ups/s idle, window hidden", &Run::wakesHidden, 1, "/s");

    if (!haveServer) {
        std::printf("ambience: pulseaudio could not start; skipped\n");
        return 0;
    }
    const QString paplay = QStandardPaths::findExecutable(u"paplay"_s);
    const QString wav = root.filePath(u"loop.wav"_s);
    const auto serverPid = pid_t(server.process.processId());

    const QStringList ambienceEnv = plenkEnvironment(root.filePath(u"ambience"_s), true) + QStringList {pulse};
    x.drain();
    const pid_t plenk = spawn({QStringLiteral(PLENK_BINARY)}, ambienceEnv);
    x.waitForMap(20);
    // Plenk activates its window once it is up; only then can the focus be taken from it.
    sleepFor(1);
    // Ambience plays while the user works in another window, so the living scene stands still
    // (its cost is the "window active" figure above).
    x.focusElsewhere();
    sleepFor(7); // decoded and faded in
    const PlayCost plenkCost = measurePlayback(plenk, serverPid, ambienceSeconds);
    stop(plenk);

    PlayCost paplayCost;
    if (!paplay.isEmpty() && writeLoopWav(wav, ambienceSeconds + 10)) {
        const pid_t player = spawn({paplay, wav}, {pulse});
        sleepFor(4);
        paplayCost = measurePlayback(player, serverPid, ambienceSeconds);
        stop(player);
    }
    std::printf(
        "ambience for %.0f s (Plenk, three layers | paplay, one loop, default buffer | ratio)\n", ambienceSeconds);
    std::printf("  %-36s %9.2f s    | %9.2f s    | %s\n", "CPU, player plus sound server", plenkCost.cpu(),
        paplayCost.cpu(),
        paplayCost.cpu() > 0 ? qPrintable(QString::number(plenkCost.cpu() / paplayCost.cpu(), 'f', 2) + u'x') : "-");
    std::printf(
        "  %-36s %9.2f s    | %9.2f s    |\n", "  of which the player", plenkCost.clientCpu, paplayCost.clientCpu);
    std::printf("  %-36s %9.2f /s   | %9.2f /s   |\n", "wake-ups/s of the player", plenkCost.wakes, paplayCost.wakes);

    qputenv("PULSE_SERVER", (u"unix:"_s + server.socket).toUtf8());
    std::vector<double> latencies;
    for (int round = 0; round < rounds; ++round)
        if (const double ms = cueLatencyMs(server.socket); ms >= 0)
            latencies.push_back(ms);
    std::printf("cue, trigger to first sound at the sink's monitor (median of %zu): %.1f ms\n", latencies.size(),
        median(latencies));
    return 0;
}
