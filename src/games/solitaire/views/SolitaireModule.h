#pragma once

#include "games/solitaire/KlondikeGame.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QBoxLayout;
class QMenu;
class QMimeData;
class QToolButton;

namespace plenk {

class GameSaveRecoveryPanel;
class RetroButton;
class SolitaireBoardArea;
class SolitaireCardButton;
class SolitaireColumnView;
class SolitaireSession;
class SolitaireScreenModel;
class SoundService;
class ThemedLabel;

// The Solitaire screen: the frame (title, toolbar, guidance, rules, confirmations) and the board
// over the store's session. Every decision lives in its SolitaireScreenModel; the screen turns
// clicks, drags, keys and assistive actions into the model's operations and shows the answer.
// Every pile and face-up card is a focusable button: Tab walks stock, waste, foundations and
// columns, the arrow keys move between piles and along a column, Space or Return clicks, and
// the Menu key or Shift+F10 opens a card's menu. `back` opens the App shelf.
class SolitaireModule final : public QWidget {
    Q_OBJECT
public:
    SolitaireModule(
        SolitaireSession &session, SoundService &sound, std::function<void()> back, QWidget *parent = nullptr);
    ~SolitaireModule() override;

    [[nodiscard]] SolitaireScreenModel &model() const { return *m_model; }

    // The board's buttons, for the keyboard walk and for tests.
    [[nodiscard]] SolitaireCardButton *stockButton() const { return m_stock; }
    [[nodiscard]] SolitaireCardButton *wasteButton() const { return m_waste; }
    [[nodiscard]] SolitaireCardButton *foundationButton(CardSuit suit) const;
    // The button of a face-up tableau card, when the card is one now.
    [[nodiscard]] SolitaireCardButton *cardButton(const QString &cardID) const;
    [[nodiscard]] SolitaireCardButton *emptyColumnButton(qint64 column) const;
    [[nodiscard]] SolitaireColumnView *columnView(qint64 column) const;
    [[nodiscard]] QWidget *board() const;
    // The open confirmation dialogs, if any.
    [[nodiscard]] QMessageBox *newGameConfirmation() const { return m_newGameDialog; }
    [[nodiscard]] QMessageBox *restartConfirmation() const { return m_restartDialog; }
    // The menu of a pile or card button (empty when it offers nothing); the caller owns it.
    [[nodiscard]] QMenu *makeCardMenu(SolitaireCardButton *button, QWidget *parent);

private:
    friend class SolitaireBoardArea;

    QWidget *buildHeader(std::function<void()> back);
    QWidget *buildToolbar();
    QWidget *buildStatus();
    QWidget *buildRules();
    void buildBoard();
    SolitaireCardButton *tableauButton(const PlayingCard &card);
    QWidget *faceDownFrame(const PlayingCard &card);
    void showMenu(SolitaireCardButton *button, const QPoint &position);
    void moveFocus(QWidget *from, int columnStep, int rowStep);
    void openConfirmations();

    void onGameChanged();
    void refresh();
    void refreshRecovery();
    void refreshFrame();
    void refreshBoard();
    void refreshRings();
    void layoutTableau();
    void placeBoard();
    void chainTabOrder();

    SolitaireSession &m_session;
    SolitaireScreenModel *m_model;

    QBoxLayout *m_page = nullptr;
    QWidget *m_toolbar = nullptr;
    RetroButton *m_undo = nullptr;
    RetroButton *m_hint = nullptr;
    RetroButton *m_restart = nullptr;
    ThemedLabel *m_progress = nullptr;
    ThemedLabel *m_moves = nullptr;
    QWidget *m_status = nullptr;
    ThemedLabel *m_statusText = nullptr;
    QToolButton *m_clearSelection = nullptr;
    SolitaireBoardArea *m_board = nullptr;
    QWidget *m_rules = nullptr;
    QToolButton *m_rulesToggle = nullptr;
    std::function<void()> m_rulesRefresh;
    QWidget *m_rulesContent = nullptr;
    QPointer<GameSaveRecoveryPanel> m_recovery;
    QPointer<QMessageBox> m_newGameDialog;
    QPointer<QMessageBox> m_restartDialog;

    SolitaireCardButton *m_stock = nullptr;
    SolitaireCardButton *m_waste = nullptr;
    QWidget *m_wasteEmpty = nullptr;
    std::array<QWidget *, 6> m_captions {};
    std::array<SolitaireCardButton *, 4> m_foundations {};
    std::array<SolitaireColumnView *, klondikeColumnCount> m_columns {};
    std::array<SolitaireCardButton *, klondikeColumnCount> m_emptyColumns {};
    QWidget *m_rings = nullptr;
    // Cards keep their widgets for the life of the screen, moving between columns and this
    // hidden shelf, so a button survives its own move (and a drag it started).
    QWidget *m_spare = nullptr;
    QHash<QString, SolitaireCardButton *> m_cardButtons;
    QHash<QString, QWidget *> m_faceDownFrames;
};

// One tableau column: a drop target and an assistive-tools group "Column <n>".
class SolitaireColumnView final : public QWidget {
    Q_OBJECT
public:
    SolitaireColumnView(qint64 column, std::function<bool(const QMimeData &)> drop, QWidget *parent);
    [[nodiscard]] qint64 column() const { return m_column; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    qint64 m_column;
    std::function<bool(const QMimeData &)> m_drop;
};

} // namespace plenk
