#include "app/views/SidebarRow.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/PlenkTheme.h"
#include "ui/SymbolImages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace plenk {

namespace {

constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 8;
constexpr int symbolFrame = 20;
constexpr int symbolSize = 16;
constexpr int rowSpacing = 12;
constexpr int selectionDot = 5;
constexpr double rowCornerRadius = 6;

// A row speaks as a button that carries the selected state while it is the highlighted module.
class SidebarRowAccessible final : public QAccessibleWidget {
public:
    explicit SidebarRowAccessible(SidebarRow *row)
        : QAccessibleWidget(row, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isSelected();
        return state;
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            row()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    [[nodiscard]] SidebarRow *row() const { return static_cast<SidebarRow *>(widget()); }
};

int rowHeight(const QFontMetrics &metrics)
{
    return std::max(symbolFrame, metrics.height()) + 2 * rowVerticalPadding;
}

QAccessibleInterface *sidebarRowAccessible(const QString &, QObject *object)
{
    if (auto *row = qobject_cast<SidebarRow *>(object))
        return new SidebarRowAccessible(row);
    return nullptr;
}

} // namespace

SidebarRow::SidebarRow(PlenkModule module, QWidget *parent)
    : QAbstractButton(parent)
    , m_module(module)
    , m_hoverAnimation(new QVariantAnimation(this))
    , m_pressAnimation(new QVariantAnimation(this))
{
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverProgress = value.toDouble();
        update();
    });
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pressProgress = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animate(m_pressAnimation, 1, 100); });
    connect(this, &QAbstractButton::released, this, [this] { animate(m_pressAnimation, 0, 100); });
    static const bool accessibleRows = [] {
        QAccessible::installFactory(sidebarRowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleRows);
    setObjectName(QStringLiteral("navigation.") + rawValue(module));
    setText(title(module));
    setAccessibleName(title(module));
    setToolTip(subtitle(module));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_reduceMotion = environment.reduceMotion();
        setFont(environment.font(PlenkTheme::FunctionalText::navigation));
        updateGeometry();
        update();
    });
}

void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QSize SidebarRow::sizeHint() const
{
    return {rowHorizontalPadding * 2 + symbolFrame + rowSpacing + m_measuredText.advance(font(), text()) + rowSpacing
            + selectionDot,
        rowHeight(QFontMetrics(font()))};
}

QSize SidebarRow::minimumSizeHint() const
{
    return {symbolFrame + 2 * rowHorizontalPadding, rowHeight(QFontMetrics(font()))};
}

void SidebarRow::animate(QVariantAnimation *animation, double target, int milliseconds)
{
    animation->stop();
    double &progress = animation == m_hoverAnimation ? m_hoverProgress : m_pressProgress;
    if (m_reduceMotion) {
        progress = target;
        update();
        return;
    }
    animation->setStartValue(progress);
    animation->setEndValue(target);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const double hovered = enabled ? m_hoverProgress : 0.0;
    const double pressed = enabled ? m_pressProgress : 0.0;
    painter.setOpacity(!enabled ? 0.45 : 1.0 - 0.3 * pressed);

    const QRectF shape = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(shape, rowCornerRadius, rowCornerRadius);
    if (m_selected) {
        painter.fillPath(path, m_palette.paper);
    } else if (hovered > 0) {
        QColor fill = m_palette.panel;
        fill.setAlphaF(fill.alphaF() * static_cast<float>(hovered));
        painter.fillPath(path, fill);
    }
    if (hasFocus())
        strokeRoundedRectInside(painter, shape, rowCornerRadius, m_palette.green, 2);
    else if (m_selected)
        strokeRoundedRectInside(painter, shape, rowCornerRadius, m_palette.line, 1);

    const QRect content
        = rect().adjusted(rowHorizontalPadding, rowVerticalPadding, -rowHorizontalPadding, -rowVerticalPadding);
    const QPixmap symbolImage = symbolPixmap(symbol(m_module), m_palette.ink, symbolSize, devicePixelRatioF());
    const QRect symbolRect(content.left() + (symbolFrame - symbolSize) / 2, content.center().y() - symbolSize / 2 + 1,
        symbolSize, symbolSize);
    painter.drawPixmap(symbolRect, symbolImage);

    int textRight = content.right();
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_palette.green);
        painter.drawEllipse(QRectF(content.right() - selectionDot + 1, content.center().y() - selectionDot / 2.0 + 1,
            selectionDot, selectionDot));
        textRight -= selectionDot + rowSpacing;
    }
    painter.setPen(m_palette.ink);
    painter.setFont(font());
    const QRect textRect(content.left() + symbolFrame + rowSpacing, content.top(),
        textRight - content.left() - symbolFrame - rowSpacing, content.height());
    painter.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    animate(m_hoverAnimation, 1, 160);
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    animate(m_hoverAnimation, 0, 160);
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // Keypad Enter carries the keypad modifier; it is not a modifier the user holds.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    event->ignore();
    if (plain && hasFocus())
        Q_EMIT returnPressed(event);
}

void SidebarRow::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
    Q_EMIT gainedFocus();
}

void SidebarRow::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace plenk
