#include "app/PlenkApp.h"
#include "app/SingleInstance.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plenk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plenk"));
    QApplication::setDesktopFileName(QStringLiteral("plenk"));

    const auto paths = plenk::platform::AppPaths::fromEnvironment();
    plenk::SingleInstance instance(paths.runtimeDir);
    if (!instance.claim())
        return 0;

    // Every long-lived service exists before the first window.
    const plenk::PlenkApp plenkApp(plenk::platform::UserDefaults::open(paths.defaultsDatabase()), paths);

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("plenk."));
    window.setMinimumSize(660, 640);
    window.resize(1180, 850);
    window.setCentralWidget(new QLabel(QStringLiteral("plenk."), &window));
    instance.setActivationHandler([&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
