#pragma once

#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"

class QWidget;

namespace plenk::ui {

// Small bindings that keep a widget in step with its environment.

// The role font at the environment's text size, re-applied live on a text-size change.
void bindFont(QWidget *widget, PlenkTheme::FunctionalText role);
// The text colour (window text, text and button text) taken from a palette role.
void bindTextColor(QWidget *widget, PaletteRole role);
// The derived QPalette of the environment's palette, for native widgets (fields, sliders, menus).
void bindNativePalette(QWidget *widget);

} // namespace plenk::ui
