#include "app/TerminationSignalWatcher.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace plenk {

namespace {

constexpr std::array watchedSignals {SIGTERM, SIGINT};

// Shared with the handler; written only while no handler of ours is installed.
std::atomic<int> writeFd {-1};
int readFd = -1;
bool watcherExists = false;
std::array<struct sigaction, watchedSignals.size()> previousActions {};

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

bool TerminationSignalWatcher::installHandlers()
{
    if (writeFd.load() >= 0)
        return true;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    readFd = fds[0];
    writeFd.store(fds[1]);

    struct sigaction action { };
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < watchedSignals.size(); ++i) {
        if (::sigaction(watchedSignals[i], &action, &previousActions[i]) != 0) {
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(watchedSignals[j], &previousActions[j], nullptr);
            ::close(writeFd.exchange(-1));
            ::close(std::exchange(readFd, -1));
            return false;
        }
    }
    // A launcher may hand the signals over blocked (the mask survives exec): one that came
    // meanwhile is delivered to the handler now instead of waiting for ever.
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signalNumber : watchedSignals)
        sigaddset(&watched, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
    return true;
}

TerminationSignalWatcher::TerminationSignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (watcherExists || !installHandlers())
        return;
    watcherExists = true;
    m_readFd = readFd;
    m_active = true;
    // A signal that came before the watcher waits in the pipe and is read once the loop runs.
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignalWatcher::onReadable);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (!m_active)
        return;
    restoreHandlers();
    m_notifier.reset();
    ::close(writeFd.exchange(-1));
    ::close(std::exchange(readFd, -1));
    watcherExists = false;
}

void TerminationSignalWatcher::restoreHandlers()
{
    for (std::size_t i = 0; i < watchedSignals.size(); ++i)
        ::sigaction(watchedSignals[i], &previousActions[i], nullptr);
}

void TerminationSignalWatcher::onReadable()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(m_readFd, bytes, sizeof bytes);
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT terminationRequested(bytes[i]);
    }
}

} // namespace plenk
