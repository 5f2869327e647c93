#pragma once

#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"

class QHBoxLayout;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace plenk::ui {

// The screens' building blocks: layouts without margins (panels and pages bring their own), and
// a wrapping plain-text label in a role font and palette colour that follow the environment.
QVBoxLayout *stack(int spacing, QWidget *owner = nullptr);
QHBoxLayout *row(int spacing, QWidget *owner = nullptr);
QLabel *wrappedLabel(const QString &text, PlenkTheme::FunctionalText role, PaletteRole colour, QWidget *parent);

} // namespace plenk::ui
