/*
 * Provides the shelf's card surfaces: their ground and shadow colours, a host widget that paints
 * shadows for the cards on it, and a button that looks like such a card. In the button, hover,
 * focus, press and enabled changes all lead to applyState(), which derives the offset, ring and
 * opacity afresh from the current flags. The offset jumps at once, while ring and opacity go
 * through animate() and their setters. The host keeps no geometry: it asks each card where its
 * body is on every paint, so a repaint is enough to bring the shadows up to date.
 */
#include "shelf/views/ShelfSurfaces.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace plenk {

namespace {

constexpr double cardRadius = 12;
constexpr int tilePadding = 16;
// Room above and below the card for its 1-pixel lift and sink.
constexpr int travel = 1;

// Replaces the colour's alpha rather than scaling it; the caller's colour is untouched because it
// is passed by value.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

void paintShelfCardGround(QPainter &painter, const QRectF &shape, const PlenkPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fill(shape.topLeft(), shape.bottomRight());
    fill.setColorAt(0, palette.paper);
    fill.setColorAt(1, palette.panel);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, cardRadius, cardRadius);
    strokeRoundedRectInside(painter, shape, cardRadius, palette.line, 1);
    painter.restore();
}

QColor shelfCardShadowColor(const PlenkPalette &palette)
{
    return withAlpha(palette.shadowColor, palette.isDark() ? 0.22 : 0.09);
}

// Twice as strong as the card shadow in light mode (0.18 against 0.09).
QColor shelfPlateShadowColor(const PlenkPalette &palette)
{
    return withAlpha(palette.shadowColor, palette.isDark() ? 0.36 : 0.18);
}

ShelfShadowHost::ShelfShadowHost(QWidget *parent)
    : QWidget(parent)
{
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

// The card must not be null and must be a descendant of this host, because shadowedBodies() maps
// its position up to the host. Adding a card twice has no further effect. The host does not own
// the card.
void ShelfShadowHost::castShadow(QWidget *card)
{
    // A destroyed card leaves a null pointer in the list; such entries are dropped here.
    m_cards.removeAll(nullptr);
    if (m_cards.contains(card))
        return;
    m_cards.append(card);
    card->installEventFilter(this);
    update();
}

void ShelfShadowHost::releaseShadows()
{
    for (const QPointer<QWidget> &card : std::as_const(m_cards)) {
        if (card)
            card->removeEventFilter(this);
    }
    m_cards.clear();
    update();
}

QList<QRectF> ShelfShadowHost::shadowedBodies() const
{
    QList<QRectF> bodies;
    for (const QPointer<QWidget> &card : m_cards) {
        // Visibility is judged relative to the host, so a card hidden by itself or by a container
        // in between casts no shadow, even if the host is not on screen yet.
        if (!card || !card->isVisibleTo(this))
            continue;
        const auto *tile = qobject_cast<const ShelfTileButton *>(card.data());
        // A tile's body is smaller than its widget and shifts with hover and press. A resting 200
        // by 100 tile at (20, 30) gives (20, 31, 200, 98); hovered, the top becomes 30.
        const QRectF body = tile ? tile->bodyRect() : QRectF(card->rect());
        bodies.append(body.translated(card->mapTo(this, QPoint(0, 0))));
    }
    return bodies;
}

void ShelfShadowHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor shadow = shelfCardShadowColor(m_palette);
    for (const QRectF &body : shadowedBodies())
        drawSoftShadow(painter, body, cardRadius, shadow, 8, 3);
}

// Watches the cards only to repaint the shadows; the event is passed on, not consumed.
bool ShelfShadowHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

ShelfTileButton::ShelfTileButton(QWidget *content, QWidget *parent)
    : QAbstractButton(parent)
    , m_content(content)
    , m_ringAnimation(new QVariantAnimation(this))
    , m_pressAnimation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The button speaks for its content.
    ui::markDecorative(content);
    // Lets presses on the content reach the button underneath.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_ringAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_pressAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // These margins need the same formula as applyState(), which rewrites them only when the
    // offset changes.
    layout->setContentsMargins(tilePadding, tilePadding + travel, tilePadding, tilePadding + travel);
    connect(m_ringAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setRingProgress(value.toDouble()); });
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setOpacityValue(value.toDouble()); });
    connect(this, &QAbstractButton::pressed, this, &ShelfTileButton::applyState);
    connect(this, &QAbstractButton::released, this, &ShelfTileButton::applyState);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_reduceMotion = environment.reduceMotion();
        applyState();
        update();
    });
    applyState();
}

// For a height of 100 the body spans 1 to 99 at rest, 0 to 98 hovered and 2 to 100 pressed, so it
// stays inside the widget.
QRectF ShelfTileButton::bodyRect() const
{
    return QRectF(rect()).adjusted(0, travel, 0, -travel).translated(0, m_offset);
}

int ShelfTileButton::verticalOffset() const
{
    return m_offset;
}

bool ShelfTileButton::showsRing() const
{
    return isEnabled() && (m_hovered || (m_keyboardFocus && hasFocus()));
}

double ShelfTileButton::targetOpacity() const
{
    return isEnabled() && isDown() ? 0.85 : 1.0;
}

void ShelfTileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF body = bodyRect();
    paintShelfCardGround(painter, body, m_palette);
    if (m_ringProgress > 0)
        strokeRoundedRectInside(painter, body, cardRadius, withAlpha(m_palette.green, m_ringProgress), 2);
}

void ShelfTileButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void ShelfTileButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ShelfTileButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Focus gained by anything but a mouse click counts as keyboard focus, so clicking a tile does
    // not leave a ring behind once the pointer goes.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    applyState();
}

void ShelfTileButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_keyboardFocus = false;
    applyState();
}

void ShelfTileButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A disabled tile loses its lift, ring and pressed look, though the hover flag itself is kept.
    if (event->type() == QEvent::EnabledChange)
        applyState();
}

void ShelfTileButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter open the tile, as Space does.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, so that one is ignored. Skipping
    // auto-repeat makes a held key open the tile once.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Follows the rounded outline at its current offset, so the cut-off corners and the travel room do
// not take clicks.
bool ShelfTileButton::hitButton(const QPoint &pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(bodyRect(), cardRadius, cardRadius);
    return shape.contains(pos);
}

void ShelfTileButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    applyState();
}

void ShelfTileButton::applyState()
{
    const bool enabled = isEnabled();
    const bool pressed = enabled && isDown();
    const bool hovered = enabled && m_hovered;
    // Pressed wins over hovered, and Reduce Motion keeps the offset at 0.
    const int offset = m_reduceMotion ? 0 : (pressed ? 1 : (hovered ? -1 : 0));
    if (offset != m_offset) {
        m_offset = offset;
        // Top and bottom always add up to 34 (16 and 18 hovered, 18 and 16 pressed), so the
        // content shifts without changing the tile's height.
        layout()->setContentsMargins(
            tilePadding, tilePadding + travel + offset, tilePadding, tilePadding + travel - offset);
        update();
        if (parentWidget())
            parentWidget()->update(); // a shadow under the card follows it
    }
    animate(m_ringAnimation, showsRing() ? 1 : 0, 160);
    animate(m_pressAnimation, targetOpacity(), 100);
}

double ShelfTileButton::opacity() const
{
    return m_opacity ? m_opacity->opacity() : 1.0;
}

void ShelfTileButton::setRingProgress(double progress)
{
    m_ringProgress = progress;
    update();
}

void ShelfTileButton::setOpacityValue(double opacity)
{
    if (opacity >= 1.0) {
        // No effect at rest: the tile draws straight to the window.
        setGraphicsEffect(nullptr);
        // setGraphicsEffect() has just deleted the old effect, so the pointer must be cleared;
        // opacity() then reports 1.
        m_opacity = nullptr;
        return;
    }
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        // The widget takes ownership of the effect here.
        setGraphicsEffect(m_opacity);
    }
    m_opacity->setOpacity(opacity);
}

// Moves one value from where it stands to the target. If the ring is at 0.4 while fading in and
// the pointer leaves, it fades from 0.4 to 0 over the full 160 ms instead of jumping to 1 first.
void ShelfTileButton::animate(QVariantAnimation *animation, double target, int milliseconds)
{
    const bool ring = animation == m_ringAnimation;
    const double current = ring ? m_ringProgress : opacity();
    // Already on the way there: restarting on each state change would keep stretching the
    // animation.
    if (animation->state() == QAbstractAnimation::Running && animation->endValue().toDouble() == target)
        return;
    // Stop before the checks below, or an older run could carry the value away from the target
    // again.
    animation->stop();
    if (current == target)
        return;
    // With Reduce Motion, or while hidden, the value is set at once.
    if (m_reduceMotion || !isVisible()) {
        ring ? setRingProgress(target) : setOpacityValue(target);
        return;
    }
    animation->setDuration(milliseconds);
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

} // namespace plenk
