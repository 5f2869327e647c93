// Time from process start to the main window's first paint. Each repetition starts a fresh
// process (this program again, in its child role), which builds the application as the real
// entry point does and reports the moment its main window first paints through a pipe.
// Run under Xvfb for the real figure:
//   scripts/with-xvfb env PLENK_TEST_QPA=xcb tests/isolate build/bench/bench/bench_firstpaint
#include "app/ApplicationEvents.h"
#include "app/PlenkApp.h"
#include "app/QuitCoordinator.h"
#include "app/SingleInstance.h"
#include "app/views/AppWindows.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCborValue>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr char childFlag[] = "--first-paint-child";
std::string selfPath;

double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reports the first paint of anything in the main window, then leaves at once.
class FirstPaintReporter final : public QObject {
public:
    explicit FirstPaintReporter(int fd)
        : m_fd(fd)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window()->objectName() == QStringLiteral("main")) {
            const double now = monotonicSeconds();
            (void)!write(m_fd, &now, sizeof now);
            _exit(0); // the measurement ends here; teardown is not part of it
        }
        return false;
    }

private:
    int m_fd;
};

int runChild(int argc, char *argv[], int fd)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plenk"));
    QApplication::setQuitOnLastWindowClosed(false);
    FirstPaintReporter reporter(fd);
    app.installEventFilter(&reporter);

    const auto paths = plenk::platform::AppPaths::fromEnvironment();
    plenk::SingleInstance instance(paths.runtimeDir);
    if (!instance.claim())
        return 2;
    const plenk::PlenkApp plenkApp(plenk::platform::UserDefaults::open(paths.defaultsDatabase()), paths);
    plenk::AppWindows windows(plenkApp.store(), [&plenkApp] { plenkApp.quitCoordinator().requestQuit(); });
    windows.connectDelegate(plenkApp.delegate());
    plenk::startApplicationLife(app, plenkApp);
    windows.start();
    return QApplication::exec();
}

// The launch people see most: the welcome already done.
void completeWelcome()
{
    const auto paths = plenk::platform::AppPaths::fromEnvironment();
    if (auto defaults = plenk::platform::UserDefaults::open(paths.defaultsDatabase()))
        defaults->setValue(QStringLiteral("plenk.welcome.completed.v1"), QCborValue(true));
}

void BM_StartToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const std::string fdText = std::to_string(fds[1]);
        char *args[] = {selfPath.data(), const_cast<char *>(childFlag), const_cast<char *>(fdText.c_str()), nullptr};
        const double started = monotonicSeconds();
        pid_t pid = 0;
        if (posix_spawn(&pid, selfPath.c_str(), nullptr, nullptr, args, environ) != 0) {
            state.SkipWithError("spawn failed");
            return;
        }
        close(fds[1]);
        double painted = 0;
        const ssize_t got = read(fds[0], &painted, sizeof painted);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (got != static_cast<ssize_t>(sizeof painted)) {
            state.SkipWithError("the child never painted its main window");
            return;
        }
        state.SetIterationTime(painted - started);
    }
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], childFlag) == 0)
        return runChild(1, argv, std::atoi(argv[2]));

    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    selfPath = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
    {
        int qtArgc = 1;
        QCoreApplication core(qtArgc, argv); // the settings store wants an application object
        completeWelcome();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
