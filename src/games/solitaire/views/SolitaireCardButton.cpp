/*
 * Paints a card or an empty pile's mark as a button and turns input into clicks, signals and
 * drags. The setters compare with what is held and ask for a repaint when something differs;
 * paintEvent then works from the members alone. Clicking is left to QAbstractButton, while arrow
 * keys and menu requests go out as signals for the owner to act on. A drag needs the press
 * position stored by mousePressEvent before mouseMoveEvent can measure the distance. The two free
 * functions at the end hold the drop rule, so other widgets can share it.
 */
#include "games/solitaire/views/SolitaireCardButton.h"

#include "games/solitaire/views/SolitaireCardView.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace plenk {

SolitaireCardButton::SolitaireCardButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The two colours are set nowhere else, so a palette change reaches the painting through this
    // callback.
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_green = environment.palette().green;
        m_ink = environment.palette().ink;
        update();
    });
}

void SolitaireCardButton::setCard(std::optional<PlayingCard> card, bool faceUp)
{
    // m_showsCard belongs in the test: a placeholder leaves m_card empty and m_faceUp as it was,
    // so a later call for a bare card back could match both fields and never replace the mark.
    if (m_showsCard && card == m_card && faceUp == m_faceUp)
        return;
    m_showsCard = true;
    m_card = card;
    m_faceUp = faceUp;
    update();
}

void SolitaireCardButton::setPlaceholder(std::optional<CardSuit> suit, const QString &label)
{
    if (!m_showsCard && suit == m_placeholderSuit && label == m_placeholderLabel)
        return;
    m_showsCard = false;
    m_card.reset();
    m_placeholderSuit = suit;
    m_placeholderLabel = label;
    update();
}

void SolitaireCardButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Changes the painted card, not the widget's size. When the button is shorter than this height,
// its lower edge cuts the card off.
void SolitaireCardButton::setCardHeight(int height)
{
    if (height == m_cardHeight)
        return;
    m_cardHeight = height;
    update();
}

void SolitaireCardButton::setDropHandler(std::function<bool(const QMimeData &)> handler)
{
    m_dropHandler = std::move(handler);
    // An empty handler turns drops off again, and Qt then sends this button no drag events.
    setAcceptDrops(bool(m_dropHandler));
}

// The caller owns the result until it passes it to QDrag::setMimeData, which takes it over.
QMimeData *SolitaireCardButton::dragData(const QString &cardID)
{
    auto *data = new QMimeData;
    data->setText(cardID);
    return data;
}

QPixmap SolitaireCardButton::dragPreview() const
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: a 74 by 104 card at ratio 2 needs 148 by 208. Setting
    // the ratio before the painter opens lets paintCard go on using logical units.
    QPixmap preview(QSize(width(), m_cardHeight) * ratio);
    preview.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so the area around the card has to be cleared.
    preview.fill(Qt::transparent);
    QPainter painter(&preview);
    SolitaireCardView::paintCard(painter, cardRect(), m_card, true, false, m_green);
    return preview;
}

QRectF SolitaireCardButton::cardRect() const
{
    // Room for the shadow under the card, as the card view leaves it.
    return SolitaireCardView::fittedRect(QRectF(0, 0, width(), m_cardHeight).adjusted(0, 0, 0, -2));
}

void SolitaireCardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Disabled wins over pressed, and the opacity holds for everything painted below, the focus
    // ring included.
    painter.setOpacity(!isEnabled() ? 0.55 : isDown() ? 0.82 : 1.0);
    const QRectF card = cardRect();
    if (m_showsCard) {
        SolitaireCardView::paintCard(painter, card, m_card, m_faceUp, m_selected, m_green);
    } else {
        SolitairePilePlaceholder::paintPlaceholder(
            painter, QRectF(0, 0, width(), m_cardHeight), m_placeholderSuit, m_placeholderLabel, m_ink);
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 6, 6);
    if (isEnabled() && m_hovered) {
        // A brightness lift of 0.035: every channel gains about 9 of 255.
        painter.save();
        // Plus adds the colours and stops at full, so a channel at 250 ends at 255. The save and
        // restore around it keep this mode from reaching the focus ring.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.fillPath(shape, QColor(9, 9, 9));
        painter.restore();
    }
    if (hasFocus()) {
        QColor ring = m_ink;
        ring.setAlphaF(0.7f);
        QPen pen(ring, 2, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Cut to the button so the ring closes within the visible part: on a strip 24 high its
        // lower edge lies at 20, not down at the foot of the hidden card.
        const QRectF visible = card.intersected(QRectF(rect()));
        painter.drawRoundedRect(visible.adjusted(4, 4, -4, -4), 3, 3);
    }
}

void SolitaireCardButton::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey
        = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        // A key press has no pointer position, so the menu is asked for at the button's centre.
        Q_EMIT menuRequested(rect().center());
        event->accept();
        return;
    }
    // Keypad keys carry KeypadModifier, and on macOS the arrow keys do too, so it counts as
    // unmodified. Other combinations, such as Ctrl+Left, fall through to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            // Returning here keeps the event from QAbstractButton, which has its own focus
            // movement for arrow keys.
            Q_EMIT moveRequested(-1, 0);
            return;
        case Qt::Key_Right:
            Q_EMIT moveRequested(1, 0);
            return;
        case Qt::Key_Up:
            Q_EMIT moveRequested(0, -1);
            return;
        case Qt::Key_Down:
            Q_EMIT moveRequested(0, 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        default:
            break;
        }
    }
    QAbstractButton::keyPressEvent(event);
}

void SolitaireCardButton::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT menuRequested(event->pos());
    event->accept();
}

void SolitaireCardButton::mousePressEvent(QMouseEvent *event)
{
    // Stored for two uses in mouseMoveEvent: the distance test and the drag's hot spot.
    m_pressPosition = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void SolitaireCardButton::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes. With a start distance of 10, moving 6 across and 5
    // down starts a drag; 4 and 5 does not.
    if (!m_dragCardID || !(event->buttons() & Qt::LeftButton) || !isEnabled()
        || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // A drag is not a click: the button lets go before the drag takes the pointer.
    setDown(false);
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData(*m_dragCardID));
    drag->setPixmap(dragPreview());
    // The preview uses the button's own coordinates, so the press point keeps the card under the
    // pointer where it was grabbed.
    drag->setHotSpot(m_pressPosition);
    // exec runs until the drag ends, and drop handlers in this program run before it returns. Its
    // result is not used: the handler that takes the drop makes the change.
    drag->exec(Qt::MoveAction);
    setDown(false);
}

void SolitaireCardButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SolitaireCardButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SolitaireCardButton::changeEvent(QEvent *event)
{
    // paintEvent picks the opacity by the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void SolitaireCardButton::dragEnterEvent(QDragEnterEvent *event)
{
    acceptSolitaireDrag(event);
}

void SolitaireCardButton::dragMoveEvent(QDragMoveEvent *event)
{
    // Tests for text alone, not whether the card may go here; a hover can look accepted and the
    // drop still be refused.
    event->setAccepted(event->mimeData()->hasText());
}

void SolitaireCardButton::dropEvent(QDropEvent *event)
{
    handleSolitaireDrop(event, m_dropHandler);
}

void acceptSolitaireDrag(QDragEnterEvent *event)
{
    // Hovering shows nothing: the drop decides.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void handleSolitaireDrop(QDropEvent *event, const std::function<bool(const QMimeData &)> &handler)
{
    // The handler comes last because it may act on the drop: it runs once, and not at all for a
    // drop without text. MoveAction matches the one action that mouseMoveEvent offers.
    if (handler && event->mimeData()->hasText() && handler(*event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

} // namespace plenk
