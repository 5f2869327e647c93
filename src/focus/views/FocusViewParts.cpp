/*
 * Builds and styles small widgets so that their look follows the environment. Fonts, colours and
 * the field's style sheet are set inside bindings or follow callbacks rather than once, so a
 * changed palette reaches existing widgets. The fade is separate: it puts a temporary opacity
 * effect on a widget and takes it off again when the animation ends.
 */
#include "focus/views/FocusViewParts.h"

#include "ui/Environment.h"
#include "ui/views/ThemeBinding.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>

namespace plenk {

namespace {
constexpr int transitionMilliseconds = 200;
} // namespace

QLabel *makeFocusLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    ui::bindFont(label, role);
    ui::bindTextColor(label, color);
    return label;
}

void makeWrapping(QLabel *label)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop); // spare height from a narrower guess goes below
    // Minimum makes the size hint the smallest height, so a layout cannot squeeze away wrapped
    // lines, though it may add room.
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
        // All three groups get the same colour, so the text does not change when the window loses
        // focus or the widget is disabled. Other palette roles keep their values.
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

// Rebuilds the complete style sheet on each callback, since the colours are written into it as
// text.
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

// Ownership forms a chain: the widget owns the effect and the effect owns the animation. A second
// call during a fade therefore removes the old effect together with its animation and starts again
// from transparent.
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
    // A new fade may replace this effect before the queued removal runs. The pointer is then null
    // or differs from the widget's current effect, and the new fade is left alone.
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

} // namespace plenk
