#pragma once

#include "games/solitaire/KlondikeGame.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class QMimeData;

namespace plenk {

// One pile or card of the solitaire board as a button: a card (face up or its back), or an empty
// pile's mark. A tableau card may be shorter than the card it shows: only its upper strip is
// seen. It takes focus; arrow keys ask the board to move the focus, the Menu key or Shift+F10
// asks for the card's menu, and a card with a drag id can be dragged onto another pile.
class SolitaireCardButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SolitaireCardButton(QWidget *parent = nullptr);

    // A card face up, or a card's back (also with no card, as the stock shows it).
    void setCard(std::optional<PlayingCard> card, bool faceUp);
    void setPlaceholder(std::optional<CardSuit> suit, const QString &label);
    [[nodiscard]] bool showsCard() const { return m_showsCard; }
    [[nodiscard]] const std::optional<PlayingCard> &card() const { return m_card; }
    [[nodiscard]] bool isFaceUp() const { return m_faceUp; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The height of the whole card; the button itself may be a strip of it.
    void setCardHeight(int height);
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    // The id this card carries when dragged; none keeps it still.
    void setDragCardID(std::optional<QString> id) { m_dragCardID = std::move(id); }
    [[nodiscard]] const std::optional<QString> &dragCardID() const { return m_dragCardID; }
    // What a drag carries: the card id as plain text.
    [[nodiscard]] static QMimeData *dragData(const QString &cardID);
    // The drag preview: the whole card face up, not highlighted.
    [[nodiscard]] QPixmap dragPreview() const;

    // A handler makes the button a drop target; it answers whether the drop was taken.
    void setDropHandler(std::function<bool(const QMimeData &)> handler);

    [[nodiscard]] QSize sizeHint() const override { return {74, 104}; }

Q_SIGNALS:
    // Column and row steps of an arrow key.
    void moveRequested(int columnStep, int rowStep);
    // A secondary click or the keyboard's menu request, at a point in this button.
    void menuRequested(const QPoint &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    [[nodiscard]] QRectF cardRect() const;

    std::optional<PlayingCard> m_card;
    bool m_showsCard = false;
    bool m_faceUp = true;
    std::optional<CardSuit> m_placeholderSuit;
    QString m_placeholderLabel;
    bool m_selected = false;
    int m_cardHeight = 104;
    bool m_hovered = false;
    std::optional<QString> m_dragCardID;
    std::function<bool(const QMimeData &)> m_dropHandler;
    QPoint m_pressPosition;
    QColor m_green;
    QColor m_ink;
};

// The drop rule both piles and columns use: a drop with text goes to `handler`; the event is
// accepted only when the handler takes it, so a refused drop reaches the source as a failure.
void acceptSolitaireDrag(QDragEnterEvent *event);
void handleSolitaireDrop(QDropEvent *event, const std::function<bool(const QMimeData &)> &handler);

} // namespace plenk
