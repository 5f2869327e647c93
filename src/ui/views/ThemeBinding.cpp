/*
 * Registers callbacks that copy a font, a text colour or a whole palette from the environment onto
 * a widget. The callbacks capture the role, not a resolved value, so each run looks it up afresh.
 */
#include "ui/views/ThemeBinding.h"

#include <QWidget>

namespace plenk::ui {

void bindFont(QWidget *widget, PlenkTheme::FunctionalText role)
{
    Environment::follow(widget, [widget, role](Environment &environment) {
        const QFont font = environment.font(role);
        // Skips the font change event and new layout when the font is already right.
        if (widget->font() != font)
            widget->setFont(font);
    });
}

void bindTextColor(QWidget *widget, PaletteRole role)
{
    Environment::follow(widget, [widget, role](Environment &environment) {
        const QColor colour = color(environment.palette(), role);
        // Starts from the widget's own palette, so roles other than the three text ones keep their
        // colours.
        QPalette palette = widget->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::WindowText, colour);
            palette.setColor(group, QPalette::Text, colour);
            palette.setColor(group, QPalette::ButtonText, colour);
        }
        widget->setPalette(palette);
    });
}

void bindNativePalette(QWidget *widget)
{
    Environment::follow(
        widget, [widget](Environment &environment) { widget->setPalette(toQPalette(environment.palette())); });
}

} // namespace plenk::ui
