// The first reveal of a roomy Minesweeper board, where the most happens at once: placing the 40
// mines, flooding open about 200 squares, saving the game and repainting the board. Together
// they must stay under one 16 ms frame; the rule alone well under 1 ms. Each part is reported
// on its own, then the whole as the screen runs it.

#include "games/minesweeper/MinesweeperGame.h"
#include "games/minesweeper/MinesweeperSave.h"
#include "games/minesweeper/MinesweeperSession.h"
#include "games/minesweeper/views/MinesweeperModule.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace plenk;

namespace {

// The 40 mines in the bottom rows (216 to 255), so opening square 0 floods everything above.
std::vector<qint64> bottomRows(int squareCount)
{
    std::vector<qint64> order;
    for (qint64 index = squareCount - 40; index < squareCount; ++index)
        order.push_back(index);
    return order;
}

const MinesweeperGame &revealed()
{
    static const MinesweeperGame game = [] {
        MinesweeperGame board = MinesweeperGame::newBoard(MinesweeperDifficulty::roomy);
        board.reveal(0, bottomRows(cellCount(MinesweeperDifficulty::roomy)));
        return board;
    }();
    return game;
}

void BM_FirstRevealRule(benchmark::State &state)
{
    const MinesweeperGame fresh = MinesweeperGame::newBoard(MinesweeperDifficulty::roomy);
    const auto order = bottomRows(cellCount(MinesweeperDifficulty::roomy));
    int opened = 0;
    for (auto _ : state) {
        MinesweeperGame game = fresh;
        game.reveal(0, order);
        opened = game.revealedSafeCount();
        benchmark::DoNotOptimize(game.cells.data());
    }
    state.counters["opened"] = opened;
}
BENCHMARK(BM_FirstRevealRule)->Unit(benchmark::kMicrosecond);

// The save: encoding and writing the value to the settings database.
void BM_SaveAfterReveal(benchmark::State &state)
{
    QTemporaryDir dir;
    auto defaults = platform::UserDefaults::open(dir.filePath(QStringLiteral("defaults.sqlite3")));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = encodeMinesweeperSave(revealed());
        defaults->setValue(MinesweeperSession::storageKey, QCborValue(encoded));
        bytes = encoded.size();
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveAfterReveal)->Unit(benchmark::kMicrosecond);

struct Screen {
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults
        = platform::UserDefaults::open(dir.filePath(QStringLiteral("defaults.sqlite3")));
    SoundService sound {*defaults};
    MinesweeperSession session {*defaults, bottomRows};
    MinesweeperModule module {session, sound, {}};
    QWidget *board = nullptr;
    QImage target;

    Screen()
    {
        session.newGame(MinesweeperDifficulty::roomy);
        module.resize(600, 900);
        module.show();
        QApplication::processEvents();
        board = module.findChild<QWidget *>(QStringLiteral("minesweeper.board"));
        target = QImage(board->size(), QImage::Format_ARGB32_Premultiplied);
    }
};

// The repaint of the whole board after the flood (256 squares).
void BM_BoardRepaint(benchmark::State &state)
{
    Screen screen;
    screen.module.primaryClick(0);
    for (auto _ : state) {
        screen.board->render(&screen.target);
        benchmark::DoNotOptimize(screen.target.constBits());
    }
}
BENCHMARK(BM_BoardRepaint)->Unit(benchmark::kMicrosecond);

// The whole first reveal as the screen runs it: the rule, the save, the screen's refresh of
// every square and the board's repaint.
void BM_FirstRevealOnScreen(benchmark::State &state)
{
    Screen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.session.newGame();
        state.ResumeTiming();
        screen.module.primaryClick(0);
        screen.board->render(&screen.target);
        benchmark::DoNotOptimize(screen.target.constBits());
    }
}
BENCHMARK(BM_FirstRevealOnScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
