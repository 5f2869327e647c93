#pragma once

#include "utilities/health/views/SystemHealthTexts.h"

#include "ui/PlenkPalette.h"
#include "ui/PlenkTheme.h"
#include "ui/views/RetroPanel.h"

#include <QLabel>

#include <array>

namespace plenk::health {

// A plain-text label in a role font and a palette colour; `wrap` lets it wrap to its width.
[[nodiscard]] QLabel *makeLabel(
    const QString &text, PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent, bool wrap = false);
// The same label with digits of equal width.
[[nodiscard]] QLabel *makeDigitsLabel(PlenkTheme::FunctionalText role, PaletteRole color, QWidget *parent);

// A label's accessible value: assistive tools read it as the description beside the name.
void setAccessibleValue(QWidget *widget, const QString &value);

// One reading of the System screen: a titled panel with the value and one or two lines under it.
class ReadingTile final : public RetroPanel {
    Q_OBJECT
public:
    ReadingTile(const QString &title, const QString &symbol, const QString &identifier, QWidget *parent = nullptr);

    void display(const TileText &text);
    [[nodiscard]] QLabel *value() const { return m_value; }

private:
    QLabel *m_value;
    std::array<QLabel *, 2> m_descriptions {};
};

} // namespace plenk::health
