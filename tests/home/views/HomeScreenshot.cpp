// Renders Home in two Spaces at both text sizes, and the card chooser, for the documentation:
// home-screenshot <output folder>. Run it on a real display (under Xvfb with QT_QPA_PLATFORM=xcb)
// so the fonts and icon theme are the desktop's.

#include "home/DashboardLayout.h"
#include "home/views/DashboardCustomizationView.h"
#include "home/views/HomeModule.h"

#include "app/StoreFixture.h"

#include "focus/FocusPreferences.h"
#include "utilities/health/SystemHealthService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

using namespace plenk;

// Builds Home over a fresh store, saves it as a PNG and returns whether every save worked. The
// morningCafe run at normal size also saves the card chooser, so that picture is made once.
bool render(SpacePreset space, PlenkTextSize size, const QDir &folder)
{
    // Declared first and so destroyed last: HomeModule is handed references into this store and
    // goes away with its parent window.
    StoreFixture fixture;
    PlenkStore &store = *fixture.store;
    store.selectSpace(space);
    store.focusPreferences().setIntention(QStringLiteral("Finish the chapter draft"));
    store.dashboard().setEnabled(DashboardWidget::note, true);
    store.dashboard().setEnabled(DashboardWidget::shelf, true);
    store.dashboard().setQuickNote(QStringLiteral("Call the library about the reserved book."));
    // The reading has to be filled in before refresh() below asks for it.
    fixture.health->next.title = QStringLiteral("Everything’s ticking along nicely.");
    fixture.health->next.detail = QStringLiteral("Your computer has a little room to breathe. Settle in.");
    fixture.health->next.isLive = true;
    store.healthService().refresh();
    if (space == SpacePreset::midnightDesk) {
        store.focus().start();
        // Moves the fixture's clock on by ten minutes instead of waiting; tickNow() then lets the
        // session take the new time into account.
        fixture.clock.continuous += 600;
        store.focus().tickNow();
    }

    PlenkBackground window;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(space));
    environment.setTextSize(size);
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *home = new HomeModule({.focus = store.focus(),
                                    .focusPreferences = store.focusPreferences(),
                                    .sound = store.sound(),
                                    .dashboard = store.dashboard(),
                                    .health = store.healthService(),
                                    .shelf = store.shelf(),
                                    .livingSpace = store.livingSpace(),
                                    .navigate = [](PlenkModule) {}},
        space, LivingSceneTiming(), &window);
    layout->addWidget(home);

    window.resize(960, 2600);
    window.show();
    // Lets the pending layout work finish, since the card positions are measured next.
    QApplication::processEvents();
    int bottom = 0;
    // Finds the lowest edge of the cards in window coordinates, plus a margin of 24. A card at y
    // 900 that is 200 high gives 1124, and the grab is cut there instead of at the full 2600.
    for (const QWidget *card : home->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^home\\.widget\\."))))
        bottom = std::max(bottom, card->mapTo(&window, QPoint(0, card->height())).y() + 24);

    const QString name
        = QStringLiteral("home-%1%2")
              .arg(rawValue(space), size == PlenkTextSize::comfortable ? QStringLiteral("-comfortable") : QString());
    bool saved = window.grab(QRect(0, 0, window.width(), bottom)).save(folder.filePath(name + QStringLiteral(".png")));

    if (space == SpacePreset::morningCafe && size == PlenkTextSize::normal) {
        home->customize();
        QApplication::processEvents();
        // The save stands before `&& saved`, so the chooser is written even if the first picture
        // failed.
        saved = home->chooser()->grab().save(folder.filePath(QStringLiteral("home-chooser.png"))) && saved;
        home->chooser()->reject();
    }
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // The program's own name is the first argument, so a size of 2 means exactly one folder was
    // given.
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: home-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    bool saved = true;
    for (const SpacePreset space : {SpacePreset::morningCafe, SpacePreset::midnightDesk}) {
        // render() is called before the old result is looked at, so one failure does not skip the
        // remaining pictures but still makes the exit code 1. The folder must already exist,
        // because saving does not create it.
        for (const PlenkTextSize size : allTextSizes)
            saved = render(space, size, folder) && saved;
    }
    return saved ? 0 : 1;
}
