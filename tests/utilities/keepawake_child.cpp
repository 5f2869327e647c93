// A child process for the keep-awake crash test: takes the hold through the real provider from
// the services named in its arguments, starts a program of its own that keeps running, prints
// "held <that program's pid>" and waits to be killed.
//
//   keepawake_child <portal name> <login manager name> <session manager name>

#include "utilities/SystemKeepAwakeProvider.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

using namespace plenk;

namespace {

// (Outside the coroutine: GCC 12 miscompiles QStringLiteral inside one.)
bool startSleeper(qint64 *pid)
{
    return QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("60")}, QString(), pid);
}

QCoro::Task<> holdAndWait(SystemKeepAwakeProvider &provider)
{
    const auto started = co_await provider.start(1800);
    if (!started) {
        std::fputs("failed\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(2);
        co_return;
    }
    // A program started from Plenk (as the shelf does) must not keep the hold alive.
    qint64 pid = 0;
    if (!startSleeper(&pid)) {
        QCoreApplication::exit(3);
        co_return;
    }
    std::printf("held %lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 1;
    KeepAwakeServices services {QDBusConnection::sessionBus(), QDBusConnection::sessionBus()};
    services.portal = QString::fromLocal8Bit(argv[1]);
    services.loginManager = QString::fromLocal8Bit(argv[2]);
    services.sessionManager = QString::fromLocal8Bit(argv[3]);
    SystemKeepAwakeProvider provider(services);
    (void)holdAndWait(provider);
    return QCoreApplication::exec();
}
