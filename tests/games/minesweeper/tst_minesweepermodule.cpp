/*
 * Drives the Minesweeper screen through clicks, keys, menus and accessibility actions, and checks
 * what the player sees, hears and is told. Each test builds a Rig, which wires real settings,
 * sound service and session to one module and records the sound calls. Moves go through the module
 * into the session's game, and the tests read the outcome from the game, the labels and the
 * recorded cues. Reading the cues also empties the record, so a bare call to cues() discards what
 * came before the step under test. The last two tests skip the module and check single pixels of
 * the drawing functions.
 */
#include "sound/RecordingSoundBackend.h"

#include "games/minesweeper/MinesweeperSession.h"
#include "games/minesweeper/views/MinesweeperCellButton.h"
#include "games/minesweeper/views/MinesweeperDrawing.h"
#include "games/minesweeper/views/MinesweeperModule.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;

namespace {

// The ten mines of a little board in its bottom rows: 70 to 79. Opening 0 clears everything but
// them and square 80, which they wall in.
std::vector<qint64> bottomRows(int)
{
    // With a first reveal at 0, squares 0 to 69 open and 80 is the last safe square, so one click
    // on 80 wins and one on 70 to 79 loses. Many tests below lean on this.
    return {70, 71, 72, 73, 74, 75, 76, 77, 78, 79};
}

// Owns everything one screen needs. The member order matters, since members are destroyed in
// reverse: the module goes before the session and sound it uses, the sound service before the call
// list its backend writes to, and the settings before the folder that holds their file.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults
        = platform::UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
    QStringList calls;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<MinesweeperSession> session;
    std::unique_ptr<MinesweeperModule> module;
    int backRequests = 0;

    // A stored value stands in for an earlier save. It has to be written before the session is
    // built, or the session would start without it.
    explicit Rig(const std::optional<QCborValue> &stored = std::nullopt)
    {
        if (stored)
            defaults->setValue(MinesweeperSession::storageKey, *stored);
        sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
        session = std::make_unique<MinesweeperSession>(*defaults, bottomRows);
        module = std::make_unique<MinesweeperModule>(*session, *sound, [this] { ++backRequests; });
        // Drops whatever was recorded while building, so the first cues() of a test covers only
        // its own steps.
        calls.clear();
    }
    // The cues played since the last call.
    QStringList cues()
    {
        // Keeps only the calls that play a cue: "play(toggle)" loses its first five characters and
        // its last one and becomes "toggle". Other recorded calls are dropped along with the rest
        // of the list.
        QStringList played;
        for (const QString &call : std::as_const(calls)) {
            if (call.startsWith(u"play("))
                played.append(call.mid(5).chopped(1));
        }
        calls.clear();
        return played;
    }
    // Looks up a child by object name and aborts the whole run if it is missing, so callers use
    // the result without a null check. A test that expects a child to be absent has to call
    // findChild itself.
    template<typename T> T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] QString guidance() const { return find<QLabel>(u"minesweeper.guidance"_s)->text(); }
    // Gives null for an index beyond the current board, which lets a test check that old squares
    // are gone.
    [[nodiscard]] MinesweeperCellButton *cell(qint64 index) const { return module->cellButton(index); }
};

QImage render(const std::function<void(QPainter &)> &draw, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first. Pixels that stay fully
    // transparent then prove that nothing was drawn there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

QImage tile(const MinesweeperCell &cell, MinesweeperPhase phase, bool exploded = false)
{
    // 48 pixels: one grid unit is 2 pixels, so a unit rectangle (x, y) starts at pixel (2x, 2y).
    return render([&](QPainter &p) { drawMinesweeperTile(p, cell, phase, exploded, 48, 48, QImage()); }, 48);
}

// The result is fully opaque, so comparing it with a pixel also requires that pixel to be opaque.
QRgb rgb(const QColor &color)
{
    return color.rgb();
}

} // namespace

class tst_MinesweeperModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellSide_data();
    void cellSide();
    void measuredBoardSizesTheSquares();
    void newGameAsksOnlyWithProgress();
    void sizeChangeConfirmationAndKeepExploring();
    void guidanceAndCues();
    void enabledSquaresPerMode();
    void squaresExplainThemselves();
    void gameByKeysOnly();
    void gameByAccessibilityActions();
    void recoveryShowsOnlyThePanel();
    void tilePixels();
    void lostFacePixels();
};

// The side depends on width and board size together. Sixteen squares of 32 take 512 of 560, and
// sixteen of 22 take 352 of 400. A little board keeps 38 at both widths, and at 300 the roomy
// squares stay at 20, although sixteen of them need 320.
void tst_MinesweeperModule::cellSide_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<MinesweeperDifficulty>("difficulty");
    QTest::addColumn<int>("side");
    QTest::newRow("560 little") << 560.0 << MinesweeperDifficulty::little << 38;
    QTest::newRow("560 roomy") << 560.0 << MinesweeperDifficulty::roomy << 32;
    QTest::newRow("400 little") << 400.0 << MinesweeperDifficulty::little << 38;
    QTest::newRow("400 roomy") << 400.0 << MinesweeperDifficulty::roomy << 22;
    QTest::newRow("300 roomy") << 300.0 << MinesweeperDifficulty::roomy << 20;
}

void tst_MinesweeperModule::cellSide()
{
    QFETCH(double, width);
    QFETCH(MinesweeperDifficulty, difficulty);
    QFETCH(int, side);
    QCOMPARE(minesweeperCellSide(width, difficulty), side);
}

void tst_MinesweeperModule::measuredBoardSizesTheSquares()
{
    Rig rig;
    // Before the board is measured it counts as 560 wide.
    QCOMPARE(rig.module->boardWidth(), 560.0);
    QCOMPARE(rig.module->cellSide(), 38);
    // The new game is started on the session, not the module, so this also checks that the module
    // follows the session.
    rig.session->newGame(MinesweeperDifficulty::roomy);
    QCOMPARE(rig.module->cellSide(), 32);

    rig.module->resize(424, 900); // a 400-point board inside its 12-point padding
    rig.module->show();
    // The width is measured by layout, which has not run until the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(rig.module.get()));
    QCOMPARE(rig.module->boardWidth(), 400.0);
    QCOMPARE(rig.module->cellSide(), 22);
    QCOMPARE(rig.cell(255)->size(), QSize(22, 22));
    rig.session->newGame(MinesweeperDifficulty::little);
    QCOMPARE(rig.cell(80)->size(), QSize(38, 38));
    // The roomy board had a square 81; after the change back to little the extra buttons must no
    // longer be reachable.
    QVERIFY(!rig.cell(81));
}

void tst_MinesweeperModule::newGameAsksOnlyWithProgress()
{
    Rig rig;
    auto *newGame = rig.find<QAbstractButton>(u"minesweeper.newGame"_s);
    // A fresh board has nothing to lose, so no question is asked and the press is heard at once.
    newGame->click();
    QVERIFY(!rig.module->newGameConfirmation());
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});

    rig.module->flagAction(40); // a flag on a ready board is progress
    rig.cues();
    newGame->click();
    // The click returns while the dialog is still open, so the test can inspect it and press its
    // buttons. A dialog run with exec() would block here.
    QMessageBox *dialog = rig.module->newGameConfirmation();
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), u"Start a fresh patch?"_s);
    QCOMPARE(
        dialog->informativeText(), u"This will replace your current patch. Your next one will save as you explore."_s);
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});
    dialog->findChild<QPushButton *>(u"minesweeper.confirmNewGame"_s)->click();
    QCOMPARE(rig.session->game().flaggedCount(), 0);
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});

    // A finished game starts again at once.
    rig.module->primaryClick(0);
    rig.module->primaryClick(70);
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::lost);
    rig.cues();
    newGame->click();
    QVERIFY(!rig.module->newGameConfirmation());
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::ready);
}

void tst_MinesweeperModule::sizeChangeConfirmationAndKeepExploring()
{
    Rig rig;
    auto *picker = rig.find<QComboBox>(u"minesweeper.difficulty"_s);
    QCOMPARE(picker->itemText(0), u"Little patch · 9 × 9"_s);
    QCOMPARE(picker->itemText(1), u"Room to roam · 16 × 16"_s);
    rig.module->primaryClick(0);
    rig.cues();

    // Qt reports an index change only when the index differs.
    picker->setCurrentIndex(0); // the current size does nothing
    QVERIFY(!rig.module->newGameConfirmation());
    picker->setCurrentIndex(1);
    QMessageBox *dialog = rig.module->newGameConfirmation();
    QVERIFY(dialog);
    QCOMPARE(dialog->informativeText(), u"This will replace your current patch with room to roam."_s);
    // The module puts the picker back while the question is open, so cancelling needs no further
    // change and the picker never shows a size that is not being played.
    QCOMPARE(picker->currentIndex(), 0); // the picker shows the game's size meanwhile
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});

    dialog->findChild<QPushButton *>(u"minesweeper.cancelNewGame"_s)->click();
    QCOMPARE(rig.session->game().difficulty, MinesweeperDifficulty::little);
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::playing);
    QCOMPARE(picker->currentIndex(), 0);
    // The size asked for must be forgotten on cancel, or a later plain new game could pick it up.
    QVERIFY(!rig.module->pendingDifficulty());
    QVERIFY(rig.cues().isEmpty());

    picker->setCurrentIndex(1);
    rig.module->newGameConfirmation()->findChild<QPushButton *>(u"minesweeper.confirmNewGame"_s)->click();
    QCOMPARE(rig.session->game().difficulty, MinesweeperDifficulty::roomy);
    QCOMPARE(picker->currentIndex(), 1);
    // The first cue belongs to the question and the second to the confirmation; putting the picker
    // back adds none.
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"buttonPress"_s}));
}

void tst_MinesweeperModule::guidanceAndCues()
{
    Rig rig;
    QCOMPARE(rig.guidance(), u"Your first reveal and the squares around it are always clear."_s);
    rig.module->primaryClick(0);
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});
    QCOMPARE(rig.guidance(), u"Select a square to reveal it, or a number to clear around matching flags."_s);

    // Square 61 counts 2 (70 and 71).
    rig.module->primaryClick(61);
    QCOMPARE(rig.guidance(), u"This number needs matching flags before you can clear around it."_s);
    QVERIFY(rig.cues().isEmpty());

    rig.module->setMode(MinesweeperInputMode::flag);
    QCOMPARE(rig.cues(), QStringList {u"toggle"_s});
    QCOMPARE(rig.guidance(), u"Select a covered square to add or remove a flag."_s);
    // Setting the mode that is already active is silent.
    rig.module->setMode(MinesweeperInputMode::flag);
    QVERIFY(rig.cues().isEmpty());
    rig.module->primaryClick(70);
    rig.module->primaryClick(71);
    QCOMPARE(rig.cues(), (QStringList {u"toggle"_s, u"toggle"_s}));

    rig.module->setMode(MinesweeperInputMode::reveal);
    rig.cues();
    // A flag guards its square in Reveal mode: the click opens nothing and only changes the
    // guidance.
    rig.module->primaryClick(70);
    QCOMPARE(rig.guidance(), u"Remove this flag before revealing its square."_s);
    QVERIFY(rig.cues().isEmpty());
    // Two flags now match the number, but its only covered neighbours are those two, so there is
    // nothing left to open.
    rig.module->primaryClick(61);
    QCOMPARE(rig.guidance(), u"The neighbouring squares are already accounted for."_s);

    // Fill the flags up to ten; an eleventh is refused with its own line.
    for (qint64 index = 72; index <= 79; ++index)
        rig.module->flagAction(index);
    rig.cues();
    rig.module->setMode(MinesweeperInputMode::flag);
    rig.cues();
    rig.module->primaryClick(80);
    QCOMPARE(rig.guidance(), u"All flags are placed. Remove one before marking another square."_s);
    QVERIFY(rig.cues().isEmpty());
    rig.module->primaryClick(79); // removing one still works
    QCOMPARE(rig.cues(), QStringList {u"toggle"_s});
    // Ten mines less the nine flags left after 79 was cleared.
    QCOMPARE(rig.find<QLabel>(u"minesweeper.remaining"_s)->text(), u"1"_s);

    rig.module->setMode(MinesweeperInputMode::reveal);
    rig.cues();
    rig.module->primaryClick(80);
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::won);
    QCOMPARE(rig.cues(), QStringList {u"success"_s});
    QCOMPARE(rig.find<QLabel>(u"minesweeper.status"_s)->text(), u"A lovely little clearing."_s);
    // Nine flags were placed and 79 was unmarked, yet the counter reads 0: after a win the mines
    // count as marked.
    QCOMPARE(rig.find<QLabel>(u"minesweeper.remaining"_s)->text(), u"0"_s);
    QCOMPARE(rig.find<QLabel>(u"minesweeper.progress"_s)->text(), u"71 / 71 clear"_s);

    rig.module->setShowsRules(true);
    rig.module->setShowsRules(false);
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"panelClose"_s}));

    // A won game is over, so this starts at once without a question.
    rig.find<QAbstractButton>(u"minesweeper.newGame"_s)->click();
    rig.cues();
    rig.module->primaryClick(0);
    rig.cues();
    rig.module->primaryClick(75);
    // A loss plays the same cue as closing the rules, so the cue alone does not tell the two
    // apart.
    QCOMPARE(rig.cues(), QStringList {u"panelClose"_s});
    QCOMPARE(rig.guidance(), u"That was a mine. A fresh patch is here whenever you’re ready."_s);
}

void tst_MinesweeperModule::enabledSquaresPerMode()
{
    Rig rig;
    rig.module->primaryClick(0);
    // 0 is an open blank, 61 an open number, 70 covered.
    QVERIFY(!rig.cell(0)->isEnabled());
    // An open number stays enabled in Reveal mode because clicking it clears around it. In Flag
    // mode that click would do nothing, so it is disabled there.
    QVERIFY(rig.cell(61)->isEnabled());
    QVERIFY(rig.cell(70)->isEnabled());
    rig.module->setMode(MinesweeperInputMode::flag);
    QVERIFY(!rig.cell(0)->isEnabled());
    QVERIFY(!rig.cell(61)->isEnabled());
    QVERIFY(rig.cell(70)->isEnabled());
    rig.module->primaryClick(70);
    // A flagged square has to stay enabled, or its flag could not be taken off again.
    QVERIFY(rig.cell(70)->isEnabled());

    // The menus are made without a parent, so the test owns and deletes them.
    std::unique_ptr<QMenu> covered(rig.module->makeCellMenu(71, nullptr));
    QCOMPARE(covered->actions().size(), 1);
    QCOMPARE(covered->actions().at(0)->text(), u"Flag this square"_s);
    std::unique_ptr<QMenu> flagged(rig.module->makeCellMenu(70, nullptr));
    QCOMPARE(flagged->actions().at(0)->text(), u"Remove flag"_s);
    // Flag mode is still on and the button for 61 is disabled, yet its menu offers the clearing:
    // the menu follows the state of the square, not the mode.
    std::unique_ptr<QMenu> number(rig.module->makeCellMenu(61, nullptr));
    QCOMPARE(number->actions().at(0)->text(), u"Clear neighbouring squares"_s);
    std::unique_ptr<QMenu> blank(rig.module->makeCellMenu(0, nullptr));
    QVERIFY(blank->isEmpty());

    rig.module->setMode(MinesweeperInputMode::reveal);
    rig.module->primaryClick(75);
    for (qint64 index = 0; index < 81; ++index)
        QVERIFY(!rig.cell(index)->isEnabled());
    std::unique_ptr<QMenu> finished(rig.module->makeCellMenu(71, nullptr));
    QVERIFY(finished->isEmpty());
}

void tst_MinesweeperModule::squaresExplainThemselves()
{
    Rig rig;
    // Names count rows and columns from one, while object names use the index: 10 is 1 × 9 + 1, so
    // row 2, column 2.
    QCOMPARE(rig.cell(10)->accessibleName(), u"Row 2, column 2"_s);
    QCOMPARE(rig.cell(10)->objectName(), u"minesweeper.cell.10"_s);
    QCOMPARE(rig.cell(10)->accessibleDescription(), u"Covered. Reveal this square."_s);
    rig.module->primaryClick(0);
    QCOMPARE(rig.cell(0)->accessibleDescription(), u"Empty. This square is already clear."_s);
    // Square 60 touches only the mine at 70, while 61 touches 70 and 71, so the two show the
    // singular and the plural form.
    QCOMPARE(rig.cell(60)->accessibleDescription(),
        u"1 nearby mine. In Reveal mode, select this number to clear neighbours once matching flags are placed."_s);
    // The text up to the first full stop is the state of the square; the advice after it is left
    // out.
    QCOMPARE(rig.cell(61)->accessibleDescription().section(u'.', 0, 0), u"2 nearby mines"_s);
    rig.module->flagAction(70);
    // Flag actions work whatever the mode is; Reveal mode is on here.
    rig.module->flagAction(80); // a wrong flag
    QCOMPARE(rig.cell(70)->accessibleDescription(),
        u"Flagged. Choose Flag mode to remove this flag before revealing the square."_s);
    // Ends the game with one square of each kind: 71 opened, 70 flagged correctly, 72 an untouched
    // mine and 80 flagged although safe.
    rig.module->primaryClick(71);
    QCOMPARE(rig.cell(71)->accessibleDescription(), u"Mine, opened here. Start a new game whenever you’re ready."_s);
    QCOMPARE(rig.cell(70)->accessibleDescription().section(u'.', 0, 0), u"Mine, correctly flagged"_s);
    QCOMPARE(rig.cell(72)->accessibleDescription().section(u'.', 0, 0), u"Mine"_s);
    QCOMPARE(rig.cell(80)->accessibleDescription().section(u'.', 0, 0), u"Incorrect flag, safe square"_s);
    QCOMPARE(rig.find<QLabel>(u"minesweeper.status"_s)->accessibleDescription(), u"Mine found"_s);

    rig.session->newGame(MinesweeperDifficulty::roomy);
    // 255 is 15 × 16 + 15, the last square of the roomy board.
    QCOMPARE(rig.cell(255)->accessibleName(), u"Row 16, column 16"_s);
    QCOMPARE(rig.find<QWidget>(u"minesweeper.board"_s)->accessibleName(), u"Room to roam, 16 rows and 16 columns"_s);
}

void tst_MinesweeperModule::gameByKeysOnly()
{
    Rig rig;
    rig.module->resize(600, 900);
    rig.module->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.module.get()));
    // Keyboard focus needs an active window; without one, focusWidget() could be null.
    rig.module->activateWindow();
    rig.cell(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rig.cell(0), Qt::Key_Space);
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::playing);
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});

    // The open blank lost its focus to a square still in play; walk to 69 with the arrows
    // (open blanks are passed over) and on to the mines.
    rig.cell(60)->setFocus(Qt::TabFocusReason);
    // Down adds nine: from 60 to 69. Both are open numbers, so they are enabled and can hold the
    // focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // 69
    QCOMPARE(QApplication::focusWidget(), rig.cell(69));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // 70
    QCOMPARE(QApplication::focusWidget(), rig.cell(70));

    // Shift+F10 opens the square's menu; its one item flags it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().at(0)->text(), u"Flag this square"_s);
    // Down selects the menu's first item and Return triggers it.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    // Waits through the event loop, since the menu may act only after the key press has returned.
    QTRY_VERIFY(rig.session->game().cells.at(70).isFlagged);
    QCOMPARE(rig.cues(), QStringList {u"toggle"_s});

    // The popup may have taken the focus, so it is set again before walking on to 71 and 80.
    rig.cell(70)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rig.cell(70), Qt::Key_Right); // 71
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // 80
    QCOMPARE(QApplication::focusWidget(), rig.cell(80));
    QTest::keyClick(rig.cell(80), Qt::Key_Space);
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::won);
    QCOMPARE(rig.cues(), QStringList {u"success"_s});
}

void tst_MinesweeperModule::gameByAccessibilityActions()
{
    Rig rig;
    // Performs an action the way assistive software does, by name through the widget's accessible
    // interface. A failed check in here marks the test as failed but leaves only this lambda, so
    // the steps after the call still run.
    const auto act = [](QWidget *widget, const QString &action) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face && face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(action));
        face->actionInterface()->doAction(action);
        // A press is an animated click: it lands a moment later.
        QTest::qWait(0);
        // A button stays down while its animated click runs. Waiting for the release makes sure
        // the click has taken effect before the caller checks the game. Other widgets pass at
        // once.
        QTRY_VERIFY(!qobject_cast<QAbstractButton *>(widget) || !qobject_cast<QAbstractButton *>(widget)->isDown());
    };
    QAccessibleInterface *first = QAccessible::queryAccessibleInterface(rig.cell(0));
    QCOMPARE(first->text(QAccessible::Name), u"Row 1, column 1"_s);
    QCOMPARE(first->text(QAccessible::Description), u"Covered. Reveal this square."_s);

    act(rig.cell(0), QAccessibleActionInterface::pressAction());
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::playing);
    // Flag mode through the switch's Toggle, then Press on the square flags it.
    auto *flagMode = rig.find<QAbstractButton>(u"minesweeper.mode.flag"_s);
    act(flagMode, QAccessibleActionInterface::toggleAction());
    QCOMPARE(rig.module->mode(), MinesweeperInputMode::flag);
    QCOMPARE(flagMode->accessibleDescription(), u"Selected. A primary click adds or removes a flag."_s);
    act(rig.cell(70), QAccessibleActionInterface::pressAction());
    QVERIFY(rig.session->game().cells.at(70).isFlagged);
    QCOMPARE(QAccessible::queryAccessibleInterface(rig.cell(70))->text(QAccessible::Description),
        u"Flagged. Remove this flag."_s);
    // Toggling the selected mode again keeps it.
    act(flagMode, QAccessibleActionInterface::toggleAction());
    QCOMPARE(rig.module->mode(), MinesweeperInputMode::flag);
    // The two mode buttons behave like a choice, not a switch: toggling the chosen one must not
    // leave both off.
    QVERIFY(flagMode->isChecked());

    act(rig.find<QAbstractButton>(u"minesweeper.mode.reveal"_s), QAccessibleActionInterface::toggleAction());
    QCOMPARE(rig.module->mode(), MinesweeperInputMode::reveal);
    act(rig.cell(80), QAccessibleActionInterface::pressAction());
    QCOMPARE(rig.session->game().phase, MinesweeperPhase::won);
    // In order: the first reveal, Flag mode, the flag on 70, Reveal mode and the win. The repeated
    // toggle of Flag mode adds nothing.
    QCOMPARE(rig.cues(), (QStringList {u"buttonPress"_s, u"toggle"_s, u"toggle"_s, u"toggle"_s, u"success"_s}));
    // Square 71 was never flagged; winning alone makes it count as marked.
    QCOMPARE(QAccessible::queryAccessibleInterface(rig.cell(71))->text(QAccessible::Description),
        u"Mine safely marked. Start a new game whenever you’re ready."_s);
}

void tst_MinesweeperModule::recoveryShowsOnlyThePanel()
{
    // A plain text is a readable value but not a saved game, so the session reports it instead of
    // starting a new game over it.
    Rig rig(QCborValue(u"not a saved game"_s));
    QVERIFY(rig.session->recoveryMessage());
    auto *panel = rig.find<QWidget>(u"minesweeper.recovery"_s);
    // The window is never shown, so isVisible() would be false for every widget. isHidden() tells
    // whether a widget itself was hidden.
    QVERIFY(!panel->isHidden());
    QCOMPARE(rig.find<QLabel>(u"minesweeper.recovery.message"_s)->text(), MinesweeperSession::unreadableMessage);
    QVERIFY(rig.find<QWidget>(u"minesweeper.board"_s)->isHidden());
    QVERIFY(rig.find<QWidget>(u"minesweeper.controls"_s)->isHidden());

    rig.find<QAbstractButton>(u"minesweeper.recovery.startFresh"_s)->click();
    auto *recovery = rig.module->findChild<GameSaveRecoveryPanel *>(u"minesweeper.recovery"_s);
    // The first click only opens a question; the stored value is given up after this second one.
    recovery->confirmation()->findChild<QPushButton *>(u"minesweeper.recovery.confirm"_s)->click();
    QTRY_VERIFY2(!rig.session->recoveryMessage(), qPrintable(rig.session->recoveryMessage().value_or(QString())));
    // The panel may be removed only once the event loop runs, so this polls, and uses findChild
    // because find() would abort. The earlier panel pointer must not be used from here on.
    QTRY_VERIFY(!rig.module->findChild<QWidget *>(u"minesweeper.recovery"_s));
    QVERIFY(!rig.find<QWidget>(u"minesweeper.board"_s)->isHidden());
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});
}

void tst_MinesweeperModule::tilePixels()
{
    const MinesweeperColors &colors = minesweeperColors();
    // A default cell is covered, unflagged and no mine.
    MinesweeperCell cell;
    const QImage covered = tile(cell, MinesweeperPhase::playing);
    QCOMPARE(covered.pixel(24, 24), rgb(colors.covered));
    // The rectangle in brackets covers pixels 4 to 43 across and 4 to 5 down, so (20, 5) lies
    // inside it. The other checks pick their pixels the same way.
    QCOMPARE(covered.pixel(20, 5), rgb(colors.bevelLight)); // (2, 2, 20, 1)
    QCOMPARE(covered.pixel(43, 20), rgb(colors.bevelDark)); // (21, 3, 1, 18)
    // A 40 % layer has no exact colour to compare with, so its red only has to lie between the two
    // colours it mixes.
    const QColor dot = QColor::fromRgb(covered.pixel(35, 33)); // (17, 16, 2, 2) at 40 %
    QVERIFY(dot.red() < colors.covered.red() && dot.red() > colors.outline.red());

    cell.isRevealed = true;
    cell.adjacentMines = 3;
    const QImage three = tile(cell, MinesweeperPhase::playing);
    // Each dot of the digit is 4 pixels wide and high. Column 0 is sampled at x 15 and column 4 at
    // 15 + 4 × 4 = 31; the second row is 4 pixels below the first.
    QCOMPARE(three.pixel(15, 11), rgb(QColor(0xA3, 0x48, 0x38))); // top row "11110", column 0
    QCOMPARE(three.pixel(15, 15), rgb(colors.uncovered)); // second row "00001", column 0
    // The colours are stored from zero, so the number 3 uses entry 2.
    QCOMPARE(three.pixel(31, 15), rgb(colors.numbers.at(2))); // second row, column 4
    QCOMPARE(three.pixel(20, 5), rgb(colors.uncovered)); // no bevel

    MinesweeperCell flag;
    flag.isFlagged = true;
    // The cell is flagged but holds no mine, which after a loss adds the cross.
    const QImage wrong = tile(flag, MinesweeperPhase::lost);
    QCOMPARE(wrong.pixel(13, 31), rgb(colors.signalRed)); // cross square (6, 15)
    QCOMPARE(wrong.pixel(17, 34), rgb(colors.ink)); // the pole
    flag.isMine = true;
    const QImage right = tile(flag, MinesweeperPhase::lost);
    QCOMPARE(right.pixel(13, 31), rgb(colors.uncovered));
    QCOMPARE(right.pixel(17, 34), rgb(colors.ink));
    // The ground under a flag changes to the uncovered colour only when the game is lost; during
    // play it stays covered.
    QCOMPARE(tile(flag, MinesweeperPhase::playing).pixel(13, 31), rgb(colors.covered));

    // A shown mine without the sprite: the pixel companion in ink on the uncovered colour, or
    // on the exploded colour with a red outline where it was opened.
    MinesweeperCell mine;
    mine.isMine = true;
    const QImage shown = tile(mine, MinesweeperPhase::lost);
    QCOMPARE(shown.pixel(4, 24), rgb(colors.uncovered));
    // The figure spreads twelve columns over 44 pixels behind a 2-pixel edge. Column 4 gives 2 +
    // 14 + 1 = 17 in whole numbers, just inside the second dark dot of that row.
    QCOMPARE(shown.pixel(2 + 4 * 44 / 12 + 1, 2 + 1), rgb(colors.ink)); // first row "000111111000"
    const QImage exploded = tile(mine, MinesweeperPhase::lost, true);
    QCOMPARE(exploded.pixel(4, 24), rgb(colors.exploded));
    QVERIFY(qGreen(exploded.pixel(1, 24)) < 130); // the red outline, antialiased over the exploded fill
    // During play a mine looks like any covered square, so the tile does not give it away.
    QCOMPARE(tile(mine, MinesweeperPhase::playing).pixel(24, 24), rgb(colors.covered));
}

void tst_MinesweeperModule::lostFacePixels()
{
    const MinesweeperColors &colors = minesweeperColors();
    // 56 pixels: one unit is 2 pixels.
    const auto face = [](MinesweeperPhase phase) {
        return render([phase](QPainter &p) { drawMinesweeperFace(p, phase, 56, 56); }, 56);
    };
    const QImage lost = face(MinesweeperPhase::lost);
    QCOMPARE(lost.pixel(19, 21), rgb(colors.phosphor)); // shut eye (9, 10, 4, 1)
    QCOMPARE(lost.pixel(27, 27), rgb(colors.phosphor)); // flat mouth (12, 13, 4, 1)
    // Pixel (21, 19) halves to unit (10, 9). An open eye would colour it, as the ready face shows
    // below.
    QCOMPARE(lost.pixel(21, 19), rgb(colors.ink)); // no open eye at (10, 9)
    QCOMPARE(lost.pixel(21, 25), rgb(colors.ink)); // no smile corner at (10, 12)
    // This pixel lies outside the face, so it stays transparent unless the sparkle of the won face
    // is drawn.
    QCOMPARE(lost.pixel(51, 13), qRgba(0, 0, 0, 0)); // no sparkle
    const QImage ready = face(MinesweeperPhase::ready);
    QCOMPARE(ready.pixel(21, 19), rgb(colors.phosphor));
    QCOMPARE(face(MinesweeperPhase::won).pixel(51, 13), rgb(colors.ochre));
}

// Widgets need a full QApplication, so this runner creates one.
QTEST_MAIN(tst_MinesweeperModule)
#include "tst_minesweepermodule.moc"
