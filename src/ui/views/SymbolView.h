#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

namespace plenk {

// One symbol image in a palette colour, re-coloured when the palette changes. Hidden from
// accessibility unless given an accessible name.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString &symbol, PaletteRole role, int size, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setRole(PaletteRole role);
    // An explicit colour that wins over the role (a button's label colour of the moment).
    void setColorOverride(const QColor &color);
    [[nodiscard]] QColor currentColor() const;

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    PaletteRole m_role;
    int m_size;
    PlenkPalette m_palette;
    QColor m_override;
};

} // namespace plenk
