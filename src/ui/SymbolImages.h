#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace plenk {

// Symbol names (the names the screens use, such as "speaker.slash") drawn with the desktop's
// freedesktop icons, recoloured to the palette colour the caller names. The name table lives
// in SymbolTable.cpp; add new names there.

// The freedesktop icon name for `symbol` ("plenk-…" for the few Plenk draws itself), or an empty
// string when the table has none.
[[nodiscard]] QString freedesktopIconName(QStringView symbol);

// The symbol at `logicalSize` pixels, every opaque pixel in `color`. A name with no icon in
// the table or the theme gets a small drawn stand-in of the same size, so layouts never
// collapse. Cached per name, colour, size and ratio.
[[nodiscard]] QPixmap symbolPixmap(
    const QString &symbol, const QColor &color, int logicalSize, qreal devicePixelRatio = 1.0);

// Whether the theme can draw `symbol` (false means the stand-in is used).
[[nodiscard]] bool hasThemeSymbol(const QString &symbol);

} // namespace plenk
