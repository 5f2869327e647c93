/*
 * Paints a push button by hand and animates its states. Hover and press each have a progress value
 * from 0 to 1 that animateTo moves, and paintEvent mixes the resting, hovered and pressed looks by
 * these values. Palette, contrast, motion setting and font arrive through the environment follower
 * in the constructor. Whether the busy spinner turns is decided in updateSpinner alone, so a
 * change to busy, visibility or Reduce Motion must be followed by a call to it.
 */
#include "ui/views/RetroButton.h"

#include "ui/Environment.h"
#include "ui/SymbolImages.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace plenk {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 12;
constexpr int symbolGap = 6;

QColor mix(const QColor &from, const QColor &to, double t)
{
    // At the ends the colour is returned as it is, so a settled button shows the palette's exact
    // colour without a trip through floats.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

RetroButton::RetroButton(const QString &text, bool primary, QWidget *parent)
    : QPushButton(text, parent)
    , m_primary(primary)
    , m_hoverAnimation(new QVariantAnimation(this))
    , m_pressAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    for (auto *animation : {m_hoverAnimation, m_pressAnimation})
        animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverProgress = value.toDouble();
        update();
    });
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pressProgress = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(m_pressAnimation, 1, 100); });
    connect(this, &QAbstractButton::released, this, [this] { animateTo(m_pressAnimation, 0, 100); });
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_increaseContrast = environment.increaseContrast();
        m_reduceMotion = environment.reduceMotion();
        updateSpinner();
        const QFont font = environment.font(PlenkTheme::FunctionalText::button);
        // A change of colours alone leaves the font equal, and then the surrounding layout isn't
        // asked to measure again.
        if (this->font() != font) {
            setFont(font);
            updateGeometry();
        }
        update();
    });
}

void RetroButton::setPrimary(bool primary)
{
    if (primary == m_primary)
        return;
    m_primary = primary;
    update();
}

void RetroButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

void RetroButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The timer is made at the first busy state and kept. Twelve steps of 80 ms make one turn in
    // 0.96 s.
    if (busy && !m_spinner) {
        m_spinner = new QTimer(this);
        m_spinner->setInterval(80);
        connect(m_spinner, &QTimer::timeout, this, [this] {
            m_spinnerStep = (m_spinnerStep + 1) % 12;
            update();
        });
    }
    updateSpinner();
    // Without a symbol the spinner needs extra width, so the size hint can change.
    updateGeometry();
    update();
}

void RetroButton::updateSpinner()
{
    if (!m_spinner)
        return;
    if (m_busy && isVisible() && !m_reduceMotion)
        m_spinner->start();
    else
        m_spinner->stop();
}

void RetroButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    updateSpinner();
}

void RetroButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    // When the button or a parent is hidden, isVisible() is already false here, so this call stops
    // the timer.
    updateSpinner();
}

RetroButtonState RetroButton::state(bool hovered, bool pressed) const
{
    // The values are matched by position, so their order must stay that of the members of
    // RetroButtonState.
    return {m_primary, isEnabled(), hovered, pressed, m_increaseContrast, m_reduceMotion};
}

RetroButtonLook RetroButton::currentLook() const
{
    return retroButtonLook(m_palette, state(m_hovered, isDown()));
}

QSize RetroButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int contentWidth = m_measuredText.advance(font(), text());
    const int lineHeight = metrics.height();
    if (m_busy || !m_symbol.isEmpty())
        contentWidth += lineHeight + (text().isEmpty() ? 0 : symbolGap);
    return {contentWidth + 2 * horizontalPadding + 1,
        lineHeight + 2 * verticalPadding + static_cast<int>(retroButtonShadowOffset)};
}

// Moves one progress value to its target. The start is the present value, so a pointer that leaves
// at hover 0.6 fades back from 0.6 without a jump.
void RetroButton::animateTo(QVariantAnimation *animation, double target, int milliseconds)
{
    animation->stop();
    double &progress = animation == m_hoverAnimation ? m_hoverProgress : m_pressProgress;
    // With Reduce Motion, or while nothing can be seen, the value goes straight to its end.
    if (m_reduceMotion || !isVisible()) {
        progress = target;
        update();
        return;
    }
    animation->setStartValue(progress);
    animation->setEndValue(target);
    animation->setDuration(milliseconds);
    animation->start();
}

void RetroButton::setHovered(bool hovered)
{
    // A repeated enter or leave must not restart the animation.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    animateTo(m_hoverAnimation, hovered ? 1 : 0, 160);
}

void RetroButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QPushButton::enterEvent(event);
}

void RetroButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QPushButton::leaveEvent(event);
}

void RetroButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A disabled button shows no hover and no press; settle at once.
        m_hoverAnimation->stop();
        // A running animation would overwrite the values set below at its next tick.
        m_pressAnimation->stop();
        // Disabling doesn't reset m_hovered, so a button enabled again under the pointer has its
        // hover fill back at once.
        m_hoverProgress = isEnabled() && m_hovered ? 1 : 0;
        m_pressProgress = isEnabled() && isDown() ? 1 : 0;
    }
    QPushButton::changeEvent(event);
}

void RetroButton::paintEvent(QPaintEvent *)
{
    // The three fixed looks to mix between. Fill, label, shadow and press offset are mixed below;
    // the rest of the look stays that of the resting state.
    const RetroButtonLook rest = retroButtonLook(m_palette, state(false, false));
    const RetroButtonLook hover = retroButtonLook(m_palette, state(true, false));
    const RetroButtonLook pressed = retroButtonLook(m_palette, state(m_hovered, true));
    const bool enabled = isEnabled();
    const double hoverT = enabled ? m_hoverProgress : 0;
    const double pressT = enabled ? m_pressProgress : 0;

    RetroButtonLook look = rest;
    look.fill = mix(rest.fill, hover.fill, hoverT);
    look.label = mix(rest.label, hover.label, hoverT);
    // The shadow vanishes with the press even with Reduce Motion; only the offset is removed.
    look.shadow = mix(rest.shadow, pressed.shadow, pressT);
    look.pressOffset = pressed.pressOffset * pressT;

    QPainter painter(this);
    // The body leaves a strip free at the bottom for the shadow; sizeHint adds the same amount to
    // the height.
    const QRectF body(0, 0, width(), height() - retroButtonShadowOffset);
    paintRetroButton(painter, body, look);

    if (hasFocus() && focusPolicy() != Qt::NoFocus && enabled) {
        // Keyboard focus: a ring in the accent just inside the outline.
        strokeRoundedRectInside(painter, body.adjusted(2, 2 + look.pressOffset, -2, -2 + look.pressOffset),
            retroButtonCornerRadius - 2, m_primary ? m_palette.primaryLabel : m_palette.green, 1.5);
    }

    const QRectF content = body.translated(0, look.pressOffset).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QFontMetrics metrics(font());
    const int symbolSide = metrics.height();
    const int textWidth = metrics.horizontalAdvance(text());
    const bool hasSymbol = m_busy || !m_symbol.isEmpty();
    const int total = textWidth + (hasSymbol ? symbolSide + (text().isEmpty() ? 0 : symbolGap) : 0);
    // Symbol and text are centred as one group: 126 pixels in 200 start 37 from the left. A group
    // that is too wide starts at the left edge, so the cut falls at the end of the text.
    double x = content.left() + std::max(0.0, (content.width() - total) / 2);
    if (m_busy) {
        // Twelve spokes, the leading one strongest.
        const QPointF centre(x + symbolSide / 2.0, content.center().y());
        const double outer = symbolSide * 0.42;
        const double inner = symbolSide * 0.2;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int spoke = 0; spoke < 12; ++spoke) {
            QColor colour = look.label;
            // The remainder ranks the spokes from 0 to 11, giving an opacity from 0.2 to 1. At
            // step 3, spoke 2 has rank 11 and is strongest, while spoke 3 has rank 0 and is
            // faintest; each step moves the strongest one on clockwise.
            colour.setAlphaF(static_cast<float>(0.2 + 0.8 * ((spoke - m_spinnerStep + 12) % 12) / 11.0));
            const double angle = spoke * 3.14159265358979 / 6;
            // The minus sign puts spoke 0 at the top, because y grows downwards.
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.setPen(QPen(colour, std::max(1.5, symbolSide / 10.0), Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + direction * inner, centre + direction * outer);
        }
        painter.restore();
        x += symbolSide + symbolGap;
    } else if (!m_symbol.isEmpty()) {
        const QPixmap pixmap = symbolPixmap(m_symbol, look.label, symbolSide, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, content.center().y() - symbolSide / 2.0), pixmap);
        x += symbolSide + symbolGap;
    }
    painter.setPen(look.label);
    painter.setFont(font());
    const QRectF textRect(x, content.top(), content.right() - x, content.height());
    // Elide only when the button really is narrower than its text (advances are rounded).
    const bool fits = textWidth <= textRect.width() + 1;
    // The two extra pixels keep a text from being clipped when it passed the test above with up to
    // one pixel too little room.
    painter.drawText(textRect.adjusted(0, 0, 2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        fits ? text() : metrics.elidedText(text(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

void RetroButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press the focused button, as Space does, also outside dialogs (where a
    // plain push button leaves them to its window). Keypad Enter carries the keypad modifier.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Repeats of a held key and combinations such as Ctrl+Return fall through to QPushButton.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

RetroButton *makeShelfBackButton(const QString &objectName, std::function<void()> goBack, QWidget *parent)
{
    auto *back = new RetroButton(QStringLiteral("App shelf"), false, parent);
    back->setObjectName(objectName);
    back->setSymbol(QStringLiteral("arrow.left"));
    // The callback moves into the connection and lives as long as the button. The test matters
    // because calling an empty std::function throws.
    QObject::connect(back, &QAbstractButton::clicked, back, [goBack = std::move(goBack)] {
        if (goBack)
            goBack();
    });
    return back;
}

} // namespace plenk
