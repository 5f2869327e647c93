#pragma once

#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"

#include <QLabel>

namespace plenk {

// A plain-text label in a role font and a palette colour, both of which may change while it is
// shown (a status line that turns from muted to ink, a disabled preview's title).
class ThemedLabel final : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString &text, PlenkTheme::FunctionalText font, PaletteRole color, QWidget *parent = nullptr);

    void setColorRole(PaletteRole role);
    // Digits of equal width, for numbers that change while the user drags.
    void setMonospacedDigits(bool on);
    // Wraps and keeps its full wrapped height.
    void setWrapping();

private:
    void apply();

    PlenkTheme::FunctionalText m_font;
    PaletteRole m_color;
    bool m_monospaced = false;
};

} // namespace plenk
