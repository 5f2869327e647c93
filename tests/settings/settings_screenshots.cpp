// Draws the Settings screen in two Spaces into PNG files for people to look at. Not a test: run
// it by hand with the output folder as its argument.
#include "app/StoreFixture.h"

#include "app/views/ModuleContainer.h"
#include "ui/Environment.h"
#include "ui/views/PlenkBackground.h"
#include "ui/views/ThemeBinding.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace plenk;

// Builds a fresh store and window for each Space, sizes the window to its contents and saves a
// picture of it. The first failure ends the run with 1, leaving any picture already written in
// place.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    struct Shot {
        const char *name;
        SpacePreset space;
    };
    const Shot shots[] = {
        {"settings-morningCafe", SpacePreset::morningCafe},
        {"settings-midnightDesk", SpacePreset::midnightDesk},
    };
    for (const Shot &shot : shots) {
        // Declared before the window, so the screen inside it is destroyed while its store still
        // exists.
        StoreFixture fixture;
        // The store and the environment are told about the Space separately, and both must match
        // or the picture would mix two Spaces.
        fixture.store->selectSpace(shot.space);
        QWidget window;
        auto *environment = new ui::Environment(&window);
        environment->setPalette(PlenkPalette::forSpace(shot.space));
        environment->setReduceMotion(true);
        environment->attachTo(&window);
        ui::bindNativePalette(&window);
        ui::bindFont(&window, PlenkTheme::FunctionalText::body);
        auto *host = new BackdropHost(&window);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(host);
        auto *inner = new QVBoxLayout(host);
        inner->setContentsMargins(32, 28, 32, 28);
        QWidget *screen = ModuleContainer::makeScreen(*fixture.store, PlenkModule::settings, host);
        inner->addWidget(screen);
        window.resize(760, 600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        // heightForWidth gives -1 when the layout has no width-dependent height, and then the size
        // hint decides.
        window.resize(760, window.heightForWidth(760) > 0 ? window.heightForWidth(760) : window.sizeHint().height());
        // Runs the event loop so the new size is laid out and painted before the grab.
        QTest::qWait(300);
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        // Saving does not create folders, so a missing output folder ends the run here.
        if (!window.grab().save(path))
            return 1;
    }
    return 0;
}
