#pragma once

#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace plenk {

// Small pieces shared by the Focus screen's views.

// A plain-text label in a role font and a palette colour that follow the environment.
QLabel *makeFocusLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent);
// Wraps onto as many lines as it needs and keeps its full wrapped height.
void makeWrapping(QLabel *label);
// A text colour from a palette role at an opacity, re-applied when the palette changes.
void bindTranslucentTextColor(QWidget *widget, PaletteRole role, double opacity);
// A checkbox in the callout role in the Space's colours (muted when disabled).
QCheckBox *makeFocusToggle(const QString &text, const QString &identifier, QWidget *parent);

// A text field with a rounded outline in the Space's colours (ink with Increase Contrast).
void styleRoundedField(QLineEdit *field);

// The screen's state transitions: fades `widget` in over 0.2 seconds, easing in and out.
// Nothing animates with Reduce Motion on. The effect is removed when the fade ends, so the
// widget paints directly again.
void fadeIn(QWidget *widget);

} // namespace plenk
