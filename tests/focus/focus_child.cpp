// A child process for the Focus crash tests. Its parent test kills it with SIGKILL at random
// moments, so everything it does must leave files that a restart can use.
//
//   focus_child write-alternating <session.json>
//       writes snapshots A and B in turn through compare-and-write, forever; prints "ready"
//       after the first write.
//   focus_child session-start
//       builds the Focus session as the application does (snapshot under $XDG_DATA_HOME/Plenk),
//       restores it, starts a countdown, prints "started <continuous deadline>" and runs until killed.
//   focus_child session-start-quit
//       as session-start, then quits cleanly through prepareToQuit; prints "quit <1|0>".
//   focus_child session-report
//       restores the session and prints "offer <reason> <remaining>" or "phase <phase>".

#include "FocusCrashSnapshots.h"

#include "focus/FocusClock.h"
#include "focus/FocusRecoveryFileStorage.h"
#include "focus/FocusSession.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

using namespace plenk;

namespace {

int writeAlternating(const QString &path)
{
    FocusRecoveryFileStorage storage(path);
    const auto initial = storage.read();
    if (!initial)
        return 2;
    std::optional<QByteArray> stored = *initial;
    const QByteArray a = focus_crash::snapshotA().encode().value();
    const QByteArray b = focus_crash::snapshotB().encode().value();
    bool announced = false;
    for (quint64 i = 0;; ++i) {
        const QByteArray &next = (i % 2 == 0) ? a : b;
        if (!storage.compareAndWrite(next, stored))
            return 3;
        stored = next;
        if (!announced) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            announced = true;
        }
    }
}

const char *reasonText(FocusRecoveryOffer::Reason reason)
{
    switch (reason) {
    case FocusRecoveryOffer::Reason::interrupted:
        return "interrupted";
    case FocusRecoveryOffer::Reason::paused:
        return "paused";
    case FocusRecoveryOffer::Reason::clockUncertain:
        return "clockUncertain";
    }
    return "?";
}

int runSession(const QString &mode)
{
    // The pieces the composition root builds: one clock, the file store, the session, restore.
    const SystemFocusClock clock;
    auto storage = std::make_unique<FocusRecoveryFileStorage>(
        FocusRecoveryFileStorage::defaultFilePath(platform::AppPaths::fromEnvironment()));
    FocusSession session(
        1500.0, FocusSession::sampleSystemClock(clock), std::move(storage), [](const FocusNotificationIntent &) {},
        [](FocusCue) {});
    session.restoreSavedSession();

    if (mode == u"session-report") {
        if (const auto &offer = session.pendingRecovery())
            std::printf("offer %s %.6f\n", reasonText(offer->reason), offer->remaining);
        else
            std::printf("phase %d\n", int(session.phase()));
        return 0;
    }

    session.start();
    if (session.phase() != FocusSession::Phase::running || session.recoveryError())
        return 4;
    if (mode == u"session-start") {
        std::printf("started %.6f\n", *session.deadline());
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    auto quit = session.prepareToQuit([]() -> QCoro::Task<bool> { co_return true; });
    std::printf("quit %d\n", QCoro::waitFor(quit) ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == u"write-alternating")
        return writeAlternating(args[2]);
    if (args.size() >= 2 && args[1].startsWith(u"session-"))
        return runSession(args[1]);
    std::fputs(
        "usage: focus_child write-alternating <file> | session-start | session-start-quit | session-report\n", stderr);
    return 1;
}
