// Draws both steps of the welcome sheet in two Spaces into PNG files for people to look at. Not a
// test: run it by hand with the output folder as its argument.
#include "app/StoreFixture.h"
#include "sound/WelcomeDraft.h"

#include "settings/views/WelcomeView.h"
#include "ui/Environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>

using namespace plenk;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    struct Shot {
        const char *name;
        SpacePreset space;
        int step;
    };
    const Shot shots[] = {
        {"welcome-step1-morningCafe", SpacePreset::morningCafe, 1},
        {"welcome-step2-morningCafe", SpacePreset::morningCafe, 2},
        {"welcome-step1-midnightDesk", SpacePreset::midnightDesk, 1},
        {"welcome-step2-midnightDesk", SpacePreset::midnightDesk, 2},
    };
    for (const Shot &shot : shots) {
        StoreFixture fixture({}, false);
        QWidget host;
        auto *environment = new ui::Environment(&host);
        environment->setReduceMotion(true);
        environment->attachTo(&host);
        WelcomeView view(
            fixture.store->currentWelcomeDraft(), *fixture.sound, false, [](const WelcomeDraft &) {}, [] {}, &host);
        view.setWindowModality(Qt::NonModal);
        view.findChild<QAbstractButton *>(QStringLiteral("welcome.space.") + rawValue(shot.space))->click();
        if (shot.step == 2)
            view.findChild<QAbstractButton *>(QStringLiteral("welcome.continue"))->click();
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return 1;
        QTest::qWait(300); // the artwork's raster
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        if (!view.grab().save(path))
            return 1;
    }
    return 0;
}
