#include "focus/views/FocusViewParts.h"

#include "ui/Environment.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>

#include <algorithm>

namespace plenk {

namespace {
constexpr int buttonSpacing = 12;
constexpr int transitionMilliseconds = 200;
} // namespace

QLabel *makeFocusLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ui::bindFont(label, role);
    ui::bindTextColor(label, color);
    return label;
}

void makeWrapping(QLabel *label)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop); // spare height from a narrower guess goes below
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true); // the label sets this for word wrap only when its text changes
    label->setSizePolicy(policy);
}

void bindTranslucentTextColor(QWidget *widget, PaletteRole role, double opacity)
{
    ui::Environment::follow(widget, [widget, role, opacity](ui::Environment &environment) {
        QColor colour = color(environment.palette(), role);
        colour.setAlphaF(static_cast<float>(opacity));
        QPalette palette = widget->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, colour);
        widget->setPalette(palette);
    });
}

QCheckBox *makeFocusToggle(const QString &text, const QString &identifier, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(identifier);
    ui::bindFont(box, PlenkTheme::FunctionalText::callout);
    ui::bindNativePalette(box); // ink text, muted while disabled; the tick takes the accent
    return box;
}

void styleRoundedField(QLineEdit *field)
{
    ui::Environment::follow(field, [field](ui::Environment &environment) {
        const PlenkPalette &p = environment.palette();
        const QColor outline = environment.increaseContrast() ? p.ink : p.line;
        field->setStyleSheet(
            QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 5px 8px;"
                           " background: %2; color: %3; selection-background-color: %4;"
                           " selection-color: %5; }")
                .arg(outline.name(), p.paper.name(), p.ink.name(), p.green.name(), p.primaryLabel.name()));
    });
}

void fadeIn(QWidget *widget)
{
    if (ui::Environment::of(widget).reduceMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect); // replaces (and deletes) a fade still under way
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(transitionMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    const QPointer<QGraphicsOpacityEffect> finishedEffect(effect);
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [widget, finishedEffect] {
        // Later, not from inside the animation's own signal: removing the effect deletes it.
        QMetaObject::invokeMethod(
            widget,
            [widget, finishedEffect] {
                if (finishedEffect && widget->graphicsEffect() == finishedEffect)
                    widget->setGraphicsEffect(nullptr);
            },
            Qt::QueuedConnection);
    });
    animation->start();
}

// --- FittingButtonRow -------------------------------------------------------------------------

FittingButtonRow::FittingButtonRow(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FittingButtonRow::addButton(QWidget *button)
{
    button->setParent(this);
    m_buttons.append(button);
    updateGeometry();
}

QList<QWidget *> FittingButtonRow::visibleButtons() const
{
    QList<QWidget *> shown;
    for (QWidget *button : m_buttons) {
        if (!button->isHidden())
            shown.append(button);
    }
    return shown;
}

int FittingButtonRow::rowWidth() const
{
    const QList<QWidget *> shown = visibleButtons();
    int width = 0;
    for (const QWidget *button : shown)
        width += button->sizeHint().width();
    return width + buttonSpacing * static_cast<int>(std::max<qsizetype>(shown.size() - 1, 0));
}

bool FittingButtonRow::isRow() const
{
    return rowWidth() <= width();
}

QSize FittingButtonRow::sizeHint() const
{
    const int width = rowWidth();
    return {width, heightForWidth(width)};
}

QSize FittingButtonRow::minimumSizeHint() const
{
    int widest = 0;
    for (const QWidget *button : visibleButtons())
        widest = std::max(widest, button->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

int FittingButtonRow::heightForWidth(int width) const
{
    const QList<QWidget *> shown = visibleButtons();
    int tallest = 0;
    int stacked = 0;
    for (const QWidget *button : shown) {
        tallest = std::max(tallest, button->sizeHint().height());
        stacked += button->sizeHint().height();
    }
    if (rowWidth() <= width)
        return tallest;
    return stacked + buttonSpacing * static_cast<int>(std::max<qsizetype>(shown.size() - 1, 0));
}

void FittingButtonRow::arrange(int width)
{
    const QList<QWidget *> shown = visibleButtons();
    const bool row = rowWidth() <= width;
    const int height = heightForWidth(width);
    int position = 0;
    for (QWidget *button : shown) {
        const QSize hint = button->sizeHint();
        if (row) {
            button->setGeometry(position, (height - hint.height()) / 2, hint.width(), hint.height());
            position += hint.width() + buttonSpacing;
        } else {
            button->setGeometry(0, position, hint.width(), hint.height());
            position += hint.height() + buttonSpacing;
        }
    }
}

void FittingButtonRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
    // The height depends on the width given: let the parent layout ask again.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

bool FittingButtonRow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A button changed its size or was shown or hidden.
        updateGeometry();
        arrange(width());
    }
    return QWidget::event(event);
}

} // namespace plenk
