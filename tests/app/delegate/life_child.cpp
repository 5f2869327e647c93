// A Plenk process without windows for the tests that end it from outside. "run" starts a Focus
// session, says "running" and waits; "inspect" prints what a launch finds in the saved session.

#include "app/ApplicationEvents.h"
#include "app/PlenkApp.h"
#include "focus/FocusSession.h"
#include "sound/SilentSoundBackend.h"
#include "app/PlenkStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

const char *reasonName(plenk::FocusRecoveryOffer::Reason reason)
{
    switch (reason) {
    case plenk::FocusRecoveryOffer::Reason::interrupted:
        return "interrupted";
    case plenk::FocusRecoveryOffer::Reason::paused:
        return "paused";
    case plenk::FocusRecoveryOffer::Reason::clockUncertain:
        return "clockUncertain";
    }
    return "?";
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto paths = plenk::platform::AppPaths::fromEnvironment();
    plenk::PlenkApp plenkApp(plenk::platform::UserDefaults::open(paths.defaultsDatabase()), paths,
        std::make_unique<plenk::SilentSoundBackend>());
    plenk::FocusSession &focus = plenkApp.store().focus();

    if (arguments.value(1) == u"inspect") {
        const auto &offer = focus.pendingRecovery();
        std::printf("%s\n", offer ? reasonName(offer->reason) : "none");
        return 0;
    }

    plenk::startApplicationLife(application, plenkApp);
    focus.start();
    std::printf("%s\n", focus.phase() == plenk::FocusSession::Phase::running ? "running" : "not running");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
