// Renders the Focus screen on the window background for the documentation:
// focus-screenshot <output folder>. Run it on a real display (under Xvfb with
// QT_QPA_PLATFORM=xcb) so the fonts and icon theme are the desktop's.

#include "focus/views/FocusModule.h"

#include "FocusViewsFixture.h"

#include "focus/FocusPreferences.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>

namespace {

using namespace plenk;

// Draws one picture from a fresh fixture and returns whether it was saved. The arrangement runs
// before the module is built, so the module starts out in the state to be shown.
bool render(
    const QString &name, SpacePreset space, const std::function<void(StoreFixture &)> &arrange, const QDir &folder)
{
    // Declared first so that it is destroyed last: the module below holds on to its session and
    // preferences.
    StoreFixture fixture;
    arrange(fixture);

    PlenkBackground window;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(space));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new FocusModule(*fixture.focus, fixture.store->focusPreferences(), fixture.notifications,
        fixture.store->focusSettings(), &window);
    layout->addWidget(module);

    // Laid out tall, then cut just below the last panel, as a scrolled module area would show it.
    window.resize(860, 2400);
    // The layout must have placed the panels before the last one is measured. If that panel ends
    // at y 1200, the picture is 860 by 1224.
    window.show();
    QApplication::processEvents();
    const QWidget *lastPanel = module->findChild<QWidget *>(QStringLiteral("focus.room"));
    const int bottom = lastPanel->mapTo(&window, QPoint(0, lastPanel->height())).y() + 24;
    return window.grab(QRect(0, 0, window.width(), bottom)).save(folder.filePath(name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: focus-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));

    // Advancing the fake clock alone shows nothing; the tick makes the session read it. 441
    // seconds into a 1500-second session leave 17:39.
    const auto running = [](StoreFixture &fixture) {
        fixture.store->focusPreferences().setIntention(QStringLiteral("Two chapters of the novel"));
        fixture.focus->start();
        fixture.clock.continuous += 7 * 60 + 21;
        fixture.focus->tickNow();
    };
    bool saved = render(
        QStringLiteral("focus-idle.png"), SpacePreset::morningCafe, [](StoreFixture &) {}, folder);
    // The call stands before "&& saved" so that a failed picture does not skip the later ones,
    // while the failure still reaches the exit code.
    saved = render(QStringLiteral("focus-running.png"), SpacePreset::morningCafe, running, folder) && saved;
    saved
        = render(QStringLiteral("focus-running-midnightDesk.png"), SpacePreset::midnightDesk, running, folder) && saved;
    saved = render(
                QStringLiteral("focus-saved-session.png"), SpacePreset::rainyWindow,
                [](StoreFixture &fixture) {
                    // The saved session is left unanswered, so the picture shows the offer to
                    // resume it.
                    focus_views::restoreFrom(
                        fixture, focus_views::snapshotBytes(plenk::FocusRecoveryPhase::paused, 1500.0, 912.25));
                },
                folder)
        && saved;
    return saved ? 0 : 1;
}
