#pragma once

#include "space/SpacePreset.h"

#include <QColor>
#include <QPalette>

#include <array>

namespace plenk {

enum class ColorScheme { light, dark };

// The colours of one Space, named by the role they play. Views pick colours by role and never
// hard-code a Space's values, so a change of Space re-colours everything at once.
struct PlenkPalette {
    // The fine pattern the window background draws.
    enum class Texture { linen, rain, night, stillwater };

    QColor casing;
    QColor panel;
    QColor paper;
    QColor line;
    QColor ink;
    QColor mutedInk;
    QColor green; // the accent: brown, blue, violet or sea-green depending on the Space
    QColor screen;
    QColor phosphor;
    QColor primaryLabel;
    ColorScheme scheme = ColorScheme::light;
    Texture texture = Texture::linen;
    QColor backdropTop;
    QColor backdropBottom;
    QColor wash;
    QColor screenBottom;
    QColor shadowColor;

    // Built once on first use; callers get copies.
    static const PlenkPalette &morningCafe();
    static const PlenkPalette &rainyWindow();
    static const PlenkPalette &midnightDesk();
    static const PlenkPalette &stillwater();
    // The one mapping from a Space to its colours.
    static const PlenkPalette &forSpace(SpacePreset space);

    [[nodiscard]] bool isDark() const { return scheme == ColorScheme::dark; }

    // Used only to skip no-op updates; two palettes are equal when every field is.
    friend bool operator==(const PlenkPalette &, const PlenkPalette &) = default;
};

inline constexpr std::array<PlenkPalette::Texture, 4> allTextures {PlenkPalette::Texture::linen,
    PlenkPalette::Texture::rain, PlenkPalette::Texture::night, PlenkPalette::Texture::stillwater};

// Colour roles, for code that stores "which colour" rather than the colour itself (bindings
// that must re-colour when the palette changes).
enum class PaletteRole {
    casing,
    panel,
    paper,
    line,
    ink,
    mutedInk,
    green,
    screen,
    phosphor,
    primaryLabel,
    backdropTop,
    backdropBottom,
    wash,
    screenBottom,
    shadowColor
};

[[nodiscard]] QColor color(const PlenkPalette &palette, PaletteRole role);

// A QPalette for native widgets (text fields, scroll bars, menus) so they sit in the Space's
// colours and follow its light or dark scheme.
[[nodiscard]] QPalette toQPalette(const PlenkPalette &palette);

} // namespace plenk
