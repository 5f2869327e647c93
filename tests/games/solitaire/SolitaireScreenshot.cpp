// Renders the Solitaire screen on the window background, a game in progress and a won one, for
// the documentation: solitaire-screenshot <output folder>. Run it on a real display (under Xvfb
// with QT_QPA_PLATFORM=xcb) so the fonts and icon theme are the desktop's.

#include "games/solitaire/views/SolitaireModule.h"

#include "sound/RecordingSoundBackend.h"

#include "games/solitaire/SolitaireSave.h"
#include "games/solitaire/SolitaireSession.h"
#include "games/solitaire/views/SolitaireScreenModel.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <random>

namespace {

// The same shuffle every run, so the pictures only change when the screen does.
std::vector<plenk::PlayingCard> fixedShuffle()
{
    std::vector<plenk::PlayingCard> deck = plenk::PlayingCard::standardDeck();
    std::mt19937 generator(27);
    std::shuffle(deck.begin(), deck.end(), generator);
    return deck;
}

plenk::KlondikeGame wonGame()
{
    plenk::KlondikeGame game = plenk::KlondikeGame::deal(plenk::PlayingCard::standardDeck());
    game.stock.clear();
    for (auto &column : game.tableau)
        column.clear();
    for (const plenk::CardSuit suit : plenk::allCardSuits) {
        game.foundations[suit].clear();
        for (qint64 rank = 1; rank <= 13; ++rank)
            game.foundations[suit].push_back({suit, rank});
    }
    game.moveCount = 214;
    return game;
}

bool render(bool won, const QDir &folder)
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    if (won) {
        defaults->setValue(plenk::SolitaireSession::storageKey,
            QCborValue(plenk::encodeSolitaireSave({plenk::PlayingCard::standardDeck(), wonGame(), {}})));
    }
    QStringList calls;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    plenk::SolitaireSession session(*defaults, fixedShuffle);

    plenk::PlenkBackground window;
    plenk::ui::Environment environment;
    environment.setPalette(plenk::PlenkPalette::forSpace(plenk::SpacePreset::morningCafe));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new plenk::SolitaireModule(session, sound, {}, &window);
    layout->addWidget(module);

    if (!won) {
        // Follow the hints for a while, drawing when there is none, then ask for one more.
        for (int step = 0; step < 40; ++step) {
            if (const auto hint = session.hint())
                session.move(hint->cardID, hint->destination);
            else
                session.draw();
        }
        module->model().showHint();
    }

    window.resize(720, 1000);
    window.show();
    QApplication::processEvents();
    const QWidget *board = module->findChild<QWidget *>(QStringLiteral("solitaire.board"));
    const int bottom = board->mapTo(&window, QPoint(0, board->height())).y() + 80;
    const QString name = won ? QStringLiteral("solitaire-won.png") : QStringLiteral("solitaire-playing.png");
    return window.grab(QRect(0, 0, window.width(), std::min(bottom, window.height()))).save(folder.filePath(name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: solitaire-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    const bool saved = render(false, folder) && render(true, folder);
    return saved ? 0 : 1;
}
