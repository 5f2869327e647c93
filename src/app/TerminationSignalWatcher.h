#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace plenk {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread. The handler only writes a byte
// to a pipe (the one thing a signal handler may safely do); the event loop reads it. Works
// whatever threads exist, unlike signalfd, which needs the signals blocked in every thread.
// One watcher at a time; the previous handlers come back when it is destroyed.
class TerminationSignalWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignalWatcher)
public:
    explicit TerminationSignalWatcher(QObject *parent = nullptr);
    ~TerminationSignalWatcher() override;

    // Installs the handlers without a watcher, so that a signal that comes before the event loop
    // runs is kept until a watcher reads it instead of killing the process. Call it first thing in
    // main, before anything is built. True when they are (or already were) installed.
    static bool installHandlers();

    // False when the pipe or the handlers could not be set up (or another watcher exists).
    [[nodiscard]] bool isActive() const { return m_active; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void onReadable();
    void restoreHandlers();

    bool m_active = false;
    int m_readFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace plenk
