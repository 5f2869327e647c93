// Renders the Minesweeper screen on the window background, a game in progress and a lost one,
// for the documentation: minesweeper-screenshot <output folder>. Run it on a real display (under
// Xvfb with QT_QPA_PLATFORM=xcb) so the fonts and icon theme are the desktop's.

#include "games/minesweeper/views/MinesweeperModule.h"

#include "sound/RecordingSoundBackend.h"

#include "games/minesweeper/MinesweeperSession.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Mines along a diagonal band, so the flood leaves an interesting edge.
std::vector<qint64> scattered(int)
{
    return {55, 64, 66, 67, 68, 72, 73, 74, 78, 79};
}

bool render(bool lost, const QDir &folder)
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    plenk::MinesweeperSession session(*defaults, scattered);

    plenk::PlenkBackground window;
    plenk::ui::Environment environment;
    environment.setPalette(plenk::PlenkPalette::forSpace(plenk::SpacePreset::morningCafe));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new plenk::MinesweeperModule(session, sound, {}, &window);
    layout->addWidget(module);

    module->primaryClick(0);
    module->setMode(plenk::MinesweeperInputMode::flag);
    module->primaryClick(55);
    module->primaryClick(80); // a wrong flag, shown crossed after a loss
    module->setMode(plenk::MinesweeperInputMode::reveal);
    if (lost)
        module->primaryClick(67);

    window.resize(660, 1000);
    window.show();
    QApplication::processEvents();
    const QWidget *board = module->findChild<QWidget *>(QStringLiteral("minesweeper.board"));
    const int bottom = board->mapTo(&window, QPoint(0, board->height())).y() + 80;
    const QString name = lost ? QStringLiteral("minesweeper-lost.png") : QStringLiteral("minesweeper-playing.png");
    return window.grab(QRect(0, 0, window.width(), bottom)).save(folder.filePath(name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: minesweeper-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    const bool saved = render(false, folder) && render(true, folder);
    return saved ? 0 : 1;
}
