/*
 * Drives the solitaire screen as real widgets, through mouse clicks, key presses, drops,
 * accessibility actions and grabbed pixels, and checks the outcome in the game, the labels and the
 * list of sounds played. Each test builds its own Rig, which wires a temporary defaults store, a
 * recording sound backend, a session and the module together, so no state passes between tests.
 * The unshuffled deck always gives the same deal, which is why tests can name cards by ID and
 * column. Tests that depend on focus, layout width or pixels call show() first; the others work on
 * a module that is never shown.
 */
#include "sound/RecordingSoundBackend.h"

#include "games/solitaire/SolitaireSave.h"
#include "games/solitaire/SolitaireSession.h"
#include "games/solitaire/views/SolitaireCardButton.h"
#include "games/solitaire/views/SolitaireCardDrawing.h"
#include "games/solitaire/views/SolitaireModule.h"
#include "games/solitaire/views/SolitaireScreenModel.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/Accessibility.h"
#include "ui/views/GameSaveRecoveryPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;
using plenk::platform::UserDefaults;

namespace {

// Stands in for a shuffle. The deal runs row by row: hearts 1 to 7 start columns 1 to 7, hearts 8
// to 13 go on columns 2 to 7, and so on. The face-up tops end as hearts-1, hearts-8, diamonds-1,
// diamonds-6, diamonds-10, diamonds-13 and clubs-2, and the first card drawn is clubs-3. Changing
// this order breaks nearly all the IDs expected below.
std::vector<PlayingCard> inOrder()
{
    return PlayingCard::standardDeck();
}

// Column 1 holds two face-down and two face-up cards; every other card is in the stock.
KlondikeGame twoDownTwoUp()
{
    // Starting from a real deal leaves the parts not set here, such as the foundations and the
    // move count, at their start-of-game values.
    KlondikeGame game = KlondikeGame::deal(PlayingCard::standardDeck());
    for (auto &column : game.tableau)
        column.clear();
    // The face-up pair is a proper run, a red 8 on a black 9. The face-down hearts follow no such
    // order, and the save still loads.
    const std::vector<TableauCard> first {{{CardSuit::hearts, 2}, false}, {{CardSuit::hearts, 3}, false},
        {{CardSuit::spades, 9}, true}, {{CardSuit::hearts, 8}, true}};
    game.tableau[0] = first;
    game.stock.clear();
    // The 48 cards not placed above go to the stock, so the game still holds all 52 cards, each of
    // them once.
    for (const PlayingCard &card : PlayingCard::standardDeck()) {
        if (std::none_of(first.begin(), first.end(), [&](const TableauCard &placed) { return placed.card == card; }))
            game.stock.push_back(card);
    }
    return game;
}

// Members are destroyed in reverse order, so the order here matters: the module goes before the
// session and sound it was given, the sound service before the list its backend writes to, and the
// store before the directory that holds its file.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
    QStringList calls;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<SolitaireSession> session;
    std::unique_ptr<SolitaireModule> module;
    int backRequests = 0;

    explicit Rig(const std::optional<QCborValue> &stored = std::nullopt)
    {
        // Written before the session is built, so that the session finds the value, readable or
        // not, when it starts. With no value the session deals a new game.
        if (stored)
            defaults->setValue(SolitaireSession::storageKey, *stored);
        // The backend gets the address of `calls`, and the module's callback below captures
        // `this`, so a Rig has to stay where it was built.
        sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
        session = std::make_unique<SolitaireSession>(*defaults, inOrder);
        module = std::make_unique<SolitaireModule>(*session, *sound, [this] { ++backRequests; });
        // Forgets what was recorded while the parts were being built, so the first cues() reports
        // the test's own actions alone.
        calls.clear();
    }
    // Gives the names of the sounds played since the last reading and empties the record, so each
    // check covers just the steps since the one before. Calls of other kinds are dropped too.
    QStringList cues()
    {
        QStringList played;
        for (const QString &call : std::as_const(calls)) {
            // "play(" is five characters and the closing bracket one: "play(buttonPress)" becomes
            // "buttonPress".
            if (call.startsWith(u"play("))
                played.append(call.mid(5).chopped(1));
        }
        calls.clear();
        return played;
    }
    // Looks a widget up by object name and type anywhere below the module, hidden ones included.
    template<typename T> T *find(const QString &name) const
    {
        auto *widget = module->findChild<T *>(name);
        // QVERIFY cannot be used here, because it leaves with a bare `return` and this function
        // returns a pointer. Stopping the run also spares callers a null check.
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    // Shows the screen with a board `boardWidth` wide inside its padding.
    void show(int boardWidth)
    {
        // The padding takes 24 pixels of the width, so a board of 560 needs a module 584 wide.
        module->resize(boardWidth + 24, 1100);
        module->show();
        QVERIFY(QTest::qWaitForWindowExposed(module.get()));
        // Key focus belongs to the active window. Until the module is active,
        // QApplication::focusWidget() may be null and the key tests would have nowhere to send
        // their keys.
        module->activateWindow();
        QTRY_VERIFY(module->isActiveWindow());
    }
    // Null when the card has no button in a column, as for hearts-1 once it has gone home. Tests
    // use that to see that a card has left.
    [[nodiscard]] SolitaireCardButton *card(const QString &id) const { return module->cardButton(id); }
    [[nodiscard]] SolitaireCardButton *home(CardSuit suit) const { return module->foundationButton(suit); }
    [[nodiscard]] QString status() const { return find<QLabel>(u"solitaire.status"_s)->text(); }
};

// Allows a difference of 3 in each channel, enough for blending and rounding in the painting.
// Alpha is not compared.
bool near(const QColor &actual, const QColor &expected)
{
    return std::abs(actual.red() - expected.red()) <= 3 && std::abs(actual.green() - expected.green()) <= 3
        && std::abs(actual.blue() - expected.blue()) <= 3;
}

// Drags `data` over `target` and drops it there, as the window delivers it: the drop goes to
// the widget that took the drag's entry. Answers whether the drop was taken.
bool drop(QMimeData &data, QWidget *target)
{
    const QPointF point(target->rect().center());
    // Drag events start out ignored, so an accepted one means that a widget took it. QApplication
    // offers an entry that a widget does not accept to its parents in turn, which is how a drop
    // over a card can reach its column.
    QDragEnterEvent enter(point.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Activates a button the way assistive technology does, through its accessible interface and not
// through mouse events. It first checks that the press action is offered at all.
void press(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face && face->actionInterface());
    QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A press is an animated click: it lands a moment later.
    QTRY_VERIFY(!qobject_cast<QAbstractButton *>(widget)->isDown());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in
// `_data` first to fill the rows for the test of the same name.
class tst_SolitaireModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boardGeometry_data();
    void boardGeometry();
    void columnSlotsStackTheCards();
    void clicksSelectDeselectAndMove();
    void drops();
    void openingByKeysAlone();
    void openingByAccessibilityPresses();
    void toolbarAndConfirmations();
    void clearSelectionLeavesTheTreeWhenUnused();
    void recoveryShowsOnlyThePanel();
    void pixelsOfABackAFaceAndASelection();
};

void tst_SolitaireModule::boardGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("card");
    // Seven columns with six gaps of 7 give (560 − 42) / 7 = 74, and 1.4 × 74 = 103.6 rounds to
    // 104. At 300 the result, 36.9, is raised to the minimum of 40; at 1000 the result, 136.9, is
    // cut to the maximum of 104, with a height of 145.6 rounded to 146.
    QTest::newRow("560") << 560 << QSize(74, 104);
    QTest::newRow("300") << 300 << QSize(40, 56);
    QTest::newRow("1000") << 1000 << QSize(104, 146);
}

void tst_SolitaireModule::boardGeometry()
{
    QFETCH(int, width);
    QFETCH(QSize, card);
    Rig rig;
    // The width the model starts with, before any layout has reported one.
    QCOMPARE(rig.module->model().boardWidth(), 560.0);
    rig.show(560);
    // The toolbar keeps the screen wider than the narrowest board, so the board is sized alone.
    rig.module->board()->resize(width + 24, rig.module->board()->height());
    QCOMPARE(rig.module->model().boardWidth(), double(width));
    QCOMPARE(rig.module->stockButton()->size(), card);
    QCOMPARE(rig.home(CardSuit::spades)->size(), card);
    // Each top-row pile stands over its column; the seven columns sit 7 apart.
    const int column0 = rig.module->columnView(0)->x();
    QCOMPARE(rig.module->stockButton()->x(), column0);
    // Hearts is the first foundation and stands over column 4, index 3.
    QCOMPARE(rig.home(CardSuit::hearts)->x(), rig.module->columnView(3)->x());
    QCOMPARE(rig.module->columnView(1)->x() - column0, card.width() + 7);
    QCOMPARE(rig.card(u"hearts-1"_s)->size(), card); // alone in column 1: the whole card
}

void tst_SolitaireModule::columnSlotsStackTheCards()
{
    // The hand-made game goes through the save encoding, so the session loads it just as it would
    // load a stored game.
    Rig rig(QCborValue(encodeSolitaireSave({PlayingCard::standardDeck(), twoDownTwoUp(), {}})));
    // Checked first, because a refused save would leave none of the cards looked up below.
    QVERIFY(!rig.session->recoveryMessage());
    rig.show(560);
    // The height is rounded up, so the last card is not cut off at the bottom.
    QCOMPARE(rig.module->columnView(0)->height(), 156); // 2 × 13.32 + 25.16 + 103.6 = 155.4
    // The slot edges are rounded, not the heights: 13.32, 26.64, 51.8 and 155.4 become 13, 27, 52
    // and 155. Neighbouring slots therefore meet exactly, as 27 + 25 = 52, while heights may
    // differ by a pixel from the unrounded ones: the last is 103 for a card of 103.6.
    QCOMPARE(rig.card(u"spades-9"_s)->geometry(), QRect(0, 27, 74, 25));
    QCOMPARE(rig.card(u"hearts-8"_s)->geometry(), QRect(0, 52, 74, 103));
    auto *faceDown = rig.find<QWidget>(u"solitaire.faceDown.hearts-3"_s);
    QCOMPARE(faceDown->geometry(), QRect(0, 13, 74, 14));
    // A face-down card is a picture only: assistive technology passes over it and mouse events go
    // through it.
    QVERIFY(ui::isDecorative(faceDown));
    QVERIFY(faceDown->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Empty columns show their king mark, one card tall.
    QVERIFY(rig.module->emptyColumnButton(1)->isVisible());
    QCOMPARE(rig.module->columnView(1)->height(), 104);
}

void tst_SolitaireModule::clicksSelectDeselectAndMove()
{
    Rig rig;
    rig.show(560);
    QTest::mouseClick(rig.card(u"hearts-1"_s), Qt::LeftButton);
    QVERIFY(rig.card(u"hearts-1"_s)->isSelected());
    QCOMPARE(rig.status(), u"Ace of hearts selected. Choose a highlighted pile."_s);
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});
    // A second click on the selected card takes the selection back, and does so without a sound.
    QTest::mouseClick(rig.card(u"hearts-1"_s), Qt::LeftButton);
    QVERIFY(!rig.card(u"hearts-1"_s)->isSelected());
    QCOMPARE(rig.status(), u"Choose a card, then a highlighted spot."_s);
    QVERIFY(rig.cues().isEmpty());

    QTest::mouseClick(rig.card(u"hearts-1"_s), Qt::LeftButton);
    QTest::mouseClick(rig.home(CardSuit::hearts), Qt::LeftButton);
    QCOMPARE(rig.session->game().foundations.at(CardSuit::hearts).size(), size_t(1));
    // The ace no longer has a button in a column; the foundation's own button now shows it.
    QVERIFY(!rig.card(u"hearts-1"_s));
    QVERIFY(rig.home(CardSuit::hearts)->showsCard());
    QCOMPARE(rig.status(), u"A little room made. Choose your next card."_s);
    QCOMPARE(rig.cues(), (QStringList {u"buttonPress"_s, u"buttonPress"_s}));
    QVERIFY(rig.module->emptyColumnButton(0)->isVisible());

    // With nothing selected, a click on an empty column only explains the rule and moves nothing.
    QTest::mouseClick(rig.module->emptyColumnButton(0), Qt::LeftButton);
    QCOMPARE(rig.status(), u"An empty column is a place for a king, on its own or with its sequence."_s);
    QTest::mouseClick(rig.card(u"diamonds-13"_s), Qt::LeftButton);
    QTest::mouseClick(rig.module->emptyColumnButton(0), Qt::LeftButton);
    QVERIFY(rig.card(u"diamonds-13"_s));
    // The king's button now belongs to column 1, and the king mark there has given way to it.
    QCOMPARE(rig.card(u"diamonds-13"_s)->parentWidget(), rig.module->columnView(0));
    QVERIFY(!rig.module->emptyColumnButton(0)->isVisible());

    QTest::mouseClick(rig.module->stockButton(), Qt::LeftButton);
    QCOMPARE(rig.status(), u"3 of clubs is ready in the waste."_s);
    QCOMPARE(rig.module->wasteButton()->accessibleName(), u"Waste, 3 of clubs"_s);
    // The three moves are the ace, the king and the draw. Selecting, deselecting and the click on
    // the empty column are not counted.
    QCOMPARE(rig.find<QLabel>(u"solitaire.moves"_s)->text(), u"3 moves"_s);
    QCOMPARE(rig.find<QLabel>(u"solitaire.progress"_s)->text(), u"1 / 52 home"_s);
}

void tst_SolitaireModule::drops()
{
    Rig rig;
    rig.show(560);
    QMimeData two;
    // Two IDs are refused as a whole, although the first of them alone would be a legal move to
    // this pile.
    two.setText(u"hearts-1\ndiamonds-1"_s);
    QVERIFY(!drop(two, rig.home(CardSuit::hearts)));
    QMimeData illegal;
    // A red 8 does not go on column 7, whose top card is the 2 of clubs.
    illegal.setText(u"hearts-8"_s);
    QVERIFY(!drop(illegal, rig.module->columnView(6)));
    QCOMPARE(rig.session->game().moveCount, 0);
    QVERIFY(rig.cues().isEmpty());
    QMimeData noText;
    // The bytes spell a legal card ID, but the data has no text format, so the drop is refused.
    noText.setData(u"application/octet-stream"_s, "hearts-1");
    QVERIFY(!drop(noText, rig.home(CardSuit::hearts)));

    // What a card's drag carries, and a drop of it onto column 7's top card (the column takes it).
    std::unique_ptr<QMimeData> carried(SolitaireCardButton::dragData(u"hearts-1"_s));
    QCOMPARE(carried->text(), u"hearts-1"_s);
    QCOMPARE(rig.card(u"hearts-1"_s)->dragCardID(), u"hearts-1"_s);
    QCOMPARE(rig.card(u"hearts-1"_s)->dragPreview().size(), QSize(74, 104));
    // A red ace on a black 2 is a legal move between columns, so the card need not go to its
    // foundation.
    QVERIFY(drop(*carried, rig.card(u"clubs-2"_s)));
    QCOMPARE(rig.session->game().tableau[6].back().card.id(), u"hearts-1"_s);
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});

    // Foundation tops drag too; an empty pile carries nothing.
    QVERIFY(!rig.home(CardSuit::diamonds)->dragCardID());
    QMimeData ace;
    ace.setText(u"diamonds-1"_s);
    QVERIFY(drop(ace, rig.home(CardSuit::diamonds)));
    QCOMPARE(rig.home(CardSuit::diamonds)->dragCardID(), u"diamonds-1"_s);
}

void tst_SolitaireModule::openingByKeysAlone()
{
    Rig rig;
    rig.show(560);
    // Looks the focus up anew for each key, so every key goes to the widget where the one before
    // left the focus, as it does for a player.
    const auto key = [](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), pressed, modifiers);
    };
    rig.module->stockButton()->setFocus(Qt::TabFocusReason);
    // Tab: stock, then (the waste being empty) the four foundations, then the columns.
    for (int step = 0; step < 5; ++step)
        key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.card(u"hearts-1"_s));
    key(Qt::Key_Space);
    QCOMPARE(rig.module->model().selectedCardID(), u"hearts-1"_s);
    key(Qt::Key_Up); // the stock, above column 1
    QCOMPARE(QApplication::focusWidget(), rig.module->stockButton());
    key(Qt::Key_Right); // past the empty waste to the hearts pile
    QCOMPARE(QApplication::focusWidget(), rig.home(CardSuit::hearts));
    key(Qt::Key_Return);
    QCOMPARE(rig.session->game().foundations.at(CardSuit::hearts).size(), size_t(1));
    // The focus stays on the pile that took the card; Down then continues from there.
    QCOMPARE(QApplication::focusWidget(), rig.home(CardSuit::hearts));

    key(Qt::Key_Down); // column 4's first face-up card
    QCOMPARE(QApplication::focusWidget(), rig.card(u"diamonds-6"_s));
    key(Qt::Key_Left); // column 3's top card
    QCOMPARE(QApplication::focusWidget(), rig.card(u"diamonds-1"_s));
    // Shift+F10 opens the card's menu; its one item sends the ace home.
    key(Qt::Key_F10, Qt::ShiftModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().at(0)->text(), u"Send to diamonds"_s);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(rig.session->game().foundations.at(CardSuit::diamonds).size(), size_t(1));
    // The ace has gone: the focus stays in its column, on the card it uncovered.
    QTRY_COMPARE(QApplication::focusWidget(), rig.card(u"hearts-9"_s));

    // Three steps from column 3 to column 6, where the king lies. The five steps left further down
    // lead back to column 1, empty since the ace of hearts went home.
    for (int step = 0; step < 3; ++step)
        key(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), rig.card(u"diamonds-13"_s));
    key(Qt::Key_Space);
    for (int step = 0; step < 5; ++step)
        key(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), rig.module->emptyColumnButton(0));
    key(Qt::Key_Space);
    QCOMPARE(rig.session->game().tableau[0].front().card.id(), u"diamonds-13"_s);
    // The empty-column button that had the focus is replaced by the king, and the focus passes to
    // the king so that the keys keep working.
    QCOMPARE(QApplication::focusWidget(), rig.card(u"diamonds-13"_s));
    key(Qt::Key_Up);
    key(Qt::Key_Space);
    QCOMPARE(rig.session->game().waste.back().id(), u"clubs-3"_s);
    // Two aces sent home, the king moved and one card drawn.
    QCOMPARE(rig.session->game().moveCount, 4);
    // Six sounds for four moves: selecting the ace, placing it, the menu's send, selecting the
    // king, placing it, and the draw. The menu needs no selection, so its move sounds once.
    QCOMPARE(rig.cues(),
        (QStringList {u"buttonPress"_s, u"buttonPress"_s, u"buttonPress"_s, u"buttonPress"_s, u"buttonPress"_s,
            u"buttonPress"_s}));
}

// Plays the same opening through assistive technology, without showing the module: names,
// descriptions and press actions do not depend on a visible window.
void tst_SolitaireModule::openingByAccessibilityPresses()
{
    Rig rig;
    const auto spoken = [](QWidget *widget, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(widget)->text(text);
    };
    QCOMPARE(spoken(rig.module->stockButton(), QAccessible::Name), u"Draw a card"_s);
    QCOMPARE(spoken(rig.module->stockButton(), QAccessible::Description),
        u"24 cards left in the stock. Turn one card face up into the waste."_s);
    QCOMPARE(spoken(rig.home(CardSuit::hearts), QAccessible::Name), u"Hearts foundation, empty"_s);
    QCOMPARE(spoken(rig.card(u"diamonds-13"_s), QAccessible::Name), u"King of diamonds, column 6"_s);
    QCOMPARE(spoken(rig.card(u"diamonds-13"_s), QAccessible::Description), u"Select this card to move it."_s);
    QCOMPARE(spoken(rig.module->columnView(3), QAccessible::Name), u"Column 4"_s);
    QCOMPARE(spoken(rig.module->board(), QAccessible::Name), u"Solitaire table"_s);
    QCOMPARE(spoken(rig.find<QWidget>(u"solitaire.waste.empty"_s), QAccessible::Name), u"Waste, empty"_s);
    QVERIFY(
        QAccessible::queryAccessibleInterface(rig.find<QWidget>(u"solitaire.faceDown.hearts-2"_s))->state().invisible);

    press(rig.card(u"hearts-1"_s));
    // The description joins the card's state with its hint, so a selected card says so before it
    // says what a press does.
    QCOMPARE(spoken(rig.card(u"hearts-1"_s), QAccessible::Description), u"Selected. Select this card to move it."_s);
    QCOMPARE(spoken(rig.home(CardSuit::hearts), QAccessible::Description), u"Move the selected card here."_s);
    press(rig.home(CardSuit::hearts));
    QCOMPARE(spoken(rig.home(CardSuit::hearts), QAccessible::Name), u"Hearts foundation, Ace of hearts"_s);
    press(rig.card(u"diamonds-1"_s));
    press(rig.home(CardSuit::diamonds));
    press(rig.card(u"diamonds-13"_s));
    QCOMPARE(spoken(rig.module->emptyColumnButton(0), QAccessible::Name), u"Column 1, empty"_s);
    press(rig.module->emptyColumnButton(0));
    press(rig.module->stockButton());
    QCOMPARE(rig.session->game().tableau[0].front().card.id(), u"diamonds-13"_s);
    QCOMPARE(rig.session->game().moveCount, 4);
    QCOMPARE(spoken(rig.module->wasteButton(), QAccessible::Name), u"Waste, 3 of clubs"_s);
    QCOMPARE(spoken(rig.module->wasteButton(), QAccessible::Description),
        u"Select this card, then choose a highlighted pile. You can also drag it."_s);
    // Seven presses, seven sounds: three cards selected, three placed, and one draw.
    QCOMPARE(rig.cues().size(), 7);
}

void tst_SolitaireModule::toolbarAndConfirmations()
{
    Rig rig;
    auto *undo = rig.find<QAbstractButton>(u"solitaire.undo"_s);
    auto *restart = rig.find<QAbstractButton>(u"solitaire.restart"_s);
    auto *newGame = rig.find<QAbstractButton>(u"solitaire.newGame"_s);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!restart->isEnabled());
    QVERIFY(rig.find<QAbstractButton>(u"solitaire.hint"_s)->isEnabled());
    QCOMPARE(rig.find<QLabel>(u"solitaire.progress"_s)->accessibleName(), u"0 of 52 cards home"_s);
    QCOMPARE(rig.find<QLabel>(u"solitaire.moves"_s)->text(), u"0 moves"_s);

    // With no move made there is nothing to lose, so the new game is dealt without a question.
    newGame->click();
    QVERIFY(!rig.module->newGameConfirmation());
    QCOMPARE(rig.status(), u"A fresh shuffle. Settle in whenever you’re ready."_s);
    rig.module->stockButton()->click();
    QVERIFY(undo->isEnabled());
    QVERIFY(restart->isEnabled());
    // Empties the record, so that the next check sees the dialog's sound alone.
    rig.cues();

    newGame->click();
    // click() has already returned while the dialog is still open, so it must be opened without
    // blocking. With a blocking exec() the test would hang on the click.
    QMessageBox *dialog = rig.module->newGameConfirmation();
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), u"Deal a fresh game?"_s);
    QCOMPARE(
        dialog->informativeText(), u"This will replace your current game. Your next game will save as you play."_s);
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});
    dialog->findChild<QPushButton *>(u"solitaire.cancelNewGame"_s)->click();
    QVERIFY(!rig.module->newGameConfirmation());
    QVERIFY(!rig.module->model().showsNewGameConfirmation());
    QCOMPARE(rig.session->game().moveCount, 1);

    restart->click();
    dialog = rig.module->restartConfirmation();
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), u"Start this deal again?"_s);
    QCOMPARE(dialog->informativeText(), u"The same cards will return to their starting places."_s);
    dialog->findChild<QPushButton *>(u"solitaire.confirmRestart"_s)->click();
    QCOMPARE(rig.session->game().moveCount, 0);
    QVERIFY(!restart->isEnabled());
    QCOMPARE(rig.status(), u"Back to the beginning of this deal. A different path, perhaps."_s);
    // The record was last read before the cancel, so this also shows that cancelling makes no
    // sound: the two entries belong to the restart's question and its confirmation.
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"buttonPress"_s}));

    rig.find<QAbstractButton>(u"solitaire.hint"_s)->click();
    QCOMPARE(rig.status(), u"Try Ace of hearts on the hearts foundation."_s);
    QVERIFY(rig.card(u"hearts-1"_s)->isSelected());

    auto *rules = rig.find<QAbstractButton>(u"solitaire.rules"_s);
    rules->click();
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false in any
    // case here, as the module is never shown.
    QVERIFY(!rig.find<QWidget>(u"solitaire.rules.content"_s)->isHidden());
    rig.find<QAbstractButton>(u"solitaire.back"_s)->click();
    QCOMPARE(rig.backRequests, 1);
}

void tst_SolitaireModule::clearSelectionLeavesTheTreeWhenUnused()
{
    Rig rig;
    rig.show(560);
    auto *clear = rig.find<QAbstractButton>(u"solitaire.clearSelection"_s);
    QVERIFY(!clear->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(clear)->state().invisible);
    // Measured while the button is hidden, to be compared with the width once it shows.
    const int statusWidth = rig.find<QLabel>(u"solitaire.status"_s)->width();
    rig.card(u"hearts-1"_s)->click();
    QVERIFY(clear->isVisible());
    QVERIFY(clear->isEnabled());
    QCOMPARE(rig.find<QLabel>(u"solitaire.status"_s)->width(), statusWidth); // the button kept its place
    clear->click();
    QVERIFY(!rig.module->model().selectedCardID());
    QVERIFY(!clear->isVisible());
}

void tst_SolitaireModule::recoveryShowsOnlyThePanel()
{
    // The stored value is a plain string and not an encoded save, so the session cannot read it
    // and asks for recovery.
    Rig rig(QCborValue(u"not a saved game"_s));
    QVERIFY(rig.session->recoveryMessage());
    QCOMPARE(rig.find<QLabel>(u"solitaire.recovery.message"_s)->text(), SolitaireSession::unreadableMessage);
    // isVisibleTo() answers whether a part would show if the module did, which works without
    // opening the window.
    for (const QString &part : {u"solitaire.board"_s, u"solitaire.toolbar"_s, u"solitaire.status"_s})
        QVERIFY(!rig.find<QWidget>(part)->isVisibleTo(rig.module.get()));
    QVERIFY(rig.find<QWidget>(u"solitaire.back"_s)->isVisibleTo(rig.module.get()));

    rig.find<QAbstractButton>(u"solitaire.recovery.startFresh"_s)->click();
    auto *recovery = rig.module->findChild<GameSaveRecoveryPanel *>(u"solitaire.recovery"_s);
    recovery->confirmation()->findChild<QPushButton *>(u"solitaire.recovery.confirm"_s)->click();
    QTRY_VERIFY(!rig.session->recoveryMessage());
    // Uses findChild() directly because the panel is meant to be gone, and find() would stop the
    // run. The wait allows for a panel that is removed after the click has returned.
    QTRY_VERIFY(!rig.module->findChild<QWidget *>(u"solitaire.recovery"_s));
    QVERIFY(rig.find<QWidget>(u"solitaire.board"_s)->isVisibleTo(rig.module.get()));
    QCOMPARE(rig.status(), u"A fresh game, with your earlier save kept safely."_s);
    // One sound for the whole recovery: the step that opens the confirmation is silent.
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});
}

void tst_SolitaireModule::pixelsOfABackAFaceAndASelection()
{
    Rig rig;
    rig.show(1000);
    // 104 × 146 buttons; the card inside is 144 tall, so one card unit is 144 / 140 pixels.
    const double unit = 144.0 / 140;
    // A card 100 units wide takes 102.86 of the 104 pixels, which leaves about 0.57 on each side.
    const double left = (104 - 100 * unit) / 2;
    // Turns card units into image pixels, rounding down: (9, 130) becomes pixel (9, 133).
    const auto at = [&](const QImage &image, double x, double y) {
        return image.pixelColor(int(left + x * unit), int(y * unit));
    };
    const QImage back = rig.module->stockButton()->grab().toImage();
    QVERIFY(near(at(back, 9, 130), CardColors::backGreen()));
    QVERIFY(near(at(back, 6, 70), CardColors::ink()));
    const QImage face = rig.card(u"hearts-1"_s)->grab().toImage();
    QVERIFY(near(at(face, 6, 70), CardColors::paper()));
    // The same point is read again after the selection. It is paper now and green then, so the
    // change comes from the selection mark and not from the card's own face.
    QVERIFY(near(at(face, 50, 1.5), CardColors::paper()));

    rig.card(u"hearts-1"_s)->click();
    const QImage selected = rig.card(u"hearts-1"_s)->grab().toImage();
    QVERIFY(near(at(selected, 50, 1.5), ui::Environment::of(rig.module.get()).palette().green));
    QVERIFY(near(at(selected, 6, 70), CardColors::paper()));

    // The rings: a dashed green line 2 pixels outside the piles the selected ace may go to, none
    // around the others.
    const QImage board = rig.module->board()->grab().toImage();
    const QColor green = ui::Environment::of(rig.module.get()).palette().green;
    // Counts the green pixels in the row just above a pile, where its ring passes. The 8 pixels at
    // each end are left out, which keeps the corners out of the count.
    const auto greenAlongTop = [&](QWidget *pile) {
        int count = 0;
        for (int x = pile->x() + 8; x < pile->x() + pile->width() - 8; ++x)
            count += near(board.pixelColor(x, pile->y() - 1), green) ? 1 : 0;
        return count;
    };
    // At 104 wide the span is 88 pixels, so the count must lie between 30 and 72. A solid line
    // would give 88 and fail, as would a missing one with 0.
    const int span = rig.home(CardSuit::hearts)->width() - 16;
    const int dashes = greenAlongTop(rig.home(CardSuit::hearts));
    QVERIFY2(dashes > span / 3 && dashes < span * 5 / 6, qPrintable(QString::number(dashes)));
    QCOMPARE(greenAlongTop(rig.home(CardSuit::spades)), 0);
}

// Creates the application object the widgets need and runs the slots. The .moc include has to
// follow because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(tst_SolitaireModule)
#include "tst_solitairemodule.moc"
