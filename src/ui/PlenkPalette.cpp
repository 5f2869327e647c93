/*
 * Builds four fixed sets of colours, one per Space, and hands them out by Space, by role or as a
 * Qt palette. Each make function fills a PlenkPalette by value, the accessor for that Space keeps
 * the result in a static, and forSpace picks the accessor. color reads one field of the palette it
 * is given, while toQPalette spreads the same fields over Qt's own roles. No current Space is
 * remembered here, so callers pass the palette or the Space on each call.
 */
#include "ui/PlenkPalette.h"

namespace plenk {

namespace {

// QColor::fromRgb ignores the top byte of the QRgb and returns an opaque colour, which is why
// six-digit literals are enough. For example, 0xDCCDAD becomes red 220, green 205, blue 173, alpha
// 255; fromRgba would read the missing byte as alpha 0 and make it fully transparent.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// The make functions must set each QColor field, because a default QColor is invalid and holds no
// usable colour. A field added to PlenkPalette therefore needs a line in all four of them.
PlenkPalette makeMorningCafe()
{
    PlenkPalette p;
    p.casing = rgb(0xDCCDAD);
    p.panel = rgb(0xEBE0CE);
    p.paper = rgb(0xFAF3E6);
    p.line = rgb(0xB4A087);
    p.ink = rgb(0x382F28);
    p.mutedInk = rgb(0x67533F);
    p.green = rgb(0x85572F);
    p.screen = rgb(0x3A3028);
    p.phosphor = rgb(0xF4D899);
    p.primaryLabel = rgb(0xFFF8E9);
    // The scheme is stated, not computed from the colours. It drives isDark(), so it has to agree
    // with whether the surfaces above are light or dark.
    p.scheme = ColorScheme::light;
    p.texture = PlenkPalette::Texture::linen;
    p.backdropTop = rgb(0xF9F1DF);
    p.backdropBottom = rgb(0xE5D2B1);
    p.wash = rgb(0xD8A75B);
    p.screenBottom = rgb(0x493B2C);
    p.shadowColor = rgb(0x463326);
    return p;
}

PlenkPalette makeRainyWindow()
{
    PlenkPalette p;
    p.casing = rgb(0xBECBD1);
    p.panel = rgb(0xD4DFE3);
    p.paper = rgb(0xEAF1F2);
    p.line = rgb(0x849BA5);
    p.ink = rgb(0x263A46);
    p.mutedInk = rgb(0x405765);
    p.green = rgb(0x37667C);
    p.screen = rgb(0x253D4A);
    p.phosphor = rgb(0xC7E7E5);
    p.primaryLabel = rgb(0xF0FAFC);
    p.scheme = ColorScheme::light;
    p.texture = PlenkPalette::Texture::rain;
    p.backdropTop = rgb(0xE5EDF1);
    p.backdropBottom = rgb(0xB8CDD6);
    p.wash = rgb(0x7AA7BB);
    p.screenBottom = rgb(0x2E4B59);
    p.shadowColor = rgb(0x213E4C);
    return p;
}

// In this dark scheme ink is lighter than the surfaces. primaryLabel turns dark instead, because
// it is drawn on the accent, which is a light violet here.
PlenkPalette makeMidnightDesk()
{
    PlenkPalette p;
    p.casing = rgb(0x242232);
    p.panel = rgb(0x302C42);
    p.paper = rgb(0x3A354E);
    p.line = rgb(0x756B92);
    p.ink = rgb(0xF2EBFA);
    p.mutedInk = rgb(0xC6BADB);
    p.green = rgb(0xC0A2E8);
    p.screen = rgb(0x171523);
    p.phosphor = rgb(0xE5D5FF);
    p.primaryLabel = rgb(0x251C36);
    p.scheme = ColorScheme::dark;
    p.texture = PlenkPalette::Texture::night;
    p.backdropTop = rgb(0x292637);
    p.backdropBottom = rgb(0x1D1A2A);
    p.wash = rgb(0x8665AA);
    p.screenBottom = rgb(0x252039);
    p.shadowColor = QColor(Qt::black);
    return p;
}

PlenkPalette makeStillwater()
{
    PlenkPalette p;
    p.casing = rgb(0x242F36);
    p.panel = rgb(0x303E44);
    p.paper = rgb(0x35464B);
    p.line = rgb(0x738B8C);
    p.ink = rgb(0xF6F0DE);
    p.mutedInk = rgb(0xC4D4CB);
    p.green = rgb(0xABD8BF);
    p.screen = rgb(0x172D32);
    p.phosphor = rgb(0xC3E9CC);
    // The same value as screen, but written as its own literal, so changing one does not move the
    // other.
    p.primaryLabel = rgb(0x172D32);
    p.scheme = ColorScheme::dark;
    p.texture = PlenkPalette::Texture::stillwater;
    p.backdropTop = rgb(0x263D47);
    p.backdropBottom = rgb(0x1B3036);
    p.wash = rgb(0xD7B593);
    p.screenBottom = rgb(0x284C49);
    p.shadowColor = QColor(Qt::black);
    return p;
}

} // namespace

// Function-local statics: built once, thread-safe, on first use.
const PlenkPalette &PlenkPalette::morningCafe()
{
    static const PlenkPalette palette = makeMorningCafe();
    return palette;
}

const PlenkPalette &PlenkPalette::rainyWindow()
{
    static const PlenkPalette palette = makeRainyWindow();
    return palette;
}

const PlenkPalette &PlenkPalette::midnightDesk()
{
    static const PlenkPalette palette = makeMidnightDesk();
    return palette;
}

const PlenkPalette &PlenkPalette::stillwater()
{
    static const PlenkPalette palette = makeStillwater();
    return palette;
}

// The reference points to a static, so it stays valid when the caller switches to another Space.
const PlenkPalette &PlenkPalette::forSpace(SpacePreset space)
{
    // There is no default label, so compilers that check enum switches can warn when a new
    // SpacePreset has no case.
    switch (space) {
    case SpacePreset::morningCafe:
        return morningCafe();
    case SpacePreset::rainyWindow:
        return rainyWindow();
    case SpacePreset::midnightDesk:
        return midnightDesk();
    case SpacePreset::stillwater:
        return stillwater();
    }
    // Reached only by a value outside the cases above, such as one cast from an integer; it falls
    // back to the morning colours.
    return morningCafe();
}

// Resolves a stored role against the palette given now, so one role follows the Space: green
// yields 0x37667C from rainyWindow() and 0xC0A2E8 from midnightDesk(). A new role needs a case
// here, or it comes out as ink.
QColor color(const PlenkPalette &palette, PaletteRole role)
{
    switch (role) {
    case PaletteRole::casing:
        return palette.casing;
    case PaletteRole::panel:
        return palette.panel;
    case PaletteRole::paper:
        return palette.paper;
    case PaletteRole::line:
        return palette.line;
    case PaletteRole::ink:
        return palette.ink;
    case PaletteRole::mutedInk:
        return palette.mutedInk;
    case PaletteRole::green:
        return palette.green;
    case PaletteRole::screen:
        return palette.screen;
    case PaletteRole::phosphor:
        return palette.phosphor;
    case PaletteRole::primaryLabel:
        return palette.primaryLabel;
    case PaletteRole::backdropTop:
        return palette.backdropTop;
    case PaletteRole::backdropBottom:
        return palette.backdropBottom;
    case PaletteRole::wash:
        return palette.wash;
    case PaletteRole::screenBottom:
        return palette.screenBottom;
    case PaletteRole::shadowColor:
        return palette.shadowColor;
    }
    return palette.ink;
}

QPalette toQPalette(const PlenkPalette &p)
{
    QPalette q;
    // setColor with a group changes that group alone, so the roles are written once for each of
    // the three states.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? p.mutedInk : p.ink;
        q.setColor(group, QPalette::Window, p.casing);
        q.setColor(group, QPalette::WindowText, text);
        q.setColor(group, QPalette::Base, p.paper);
        q.setColor(group, QPalette::AlternateBase, p.panel);
        q.setColor(group, QPalette::Text, text);
        // A disabled button takes the Window colour, so its face merges with the window around it.
        q.setColor(group, QPalette::Button, disabled ? p.casing : p.panel);
        q.setColor(group, QPalette::ButtonText, text);
        q.setColor(group, QPalette::BrightText, p.primaryLabel);
        q.setColor(group, QPalette::PlaceholderText, p.mutedInk);
        q.setColor(group, QPalette::ToolTipBase, p.paper);
        q.setColor(group, QPalette::ToolTipText, p.ink);
        // A disabled selection uses the outline colour instead of the accent, which keeps the
        // accent for active and inactive widgets.
        q.setColor(group, QPalette::Highlight, disabled ? p.line : p.green);
        q.setColor(group, QPalette::HighlightedText, p.primaryLabel);
        q.setColor(group, QPalette::Link, p.green);
        q.setColor(group, QPalette::LinkVisited, p.green);
        // The bevel colours derive from the outline colour so frames match the kit's borders.
        q.setColor(group, QPalette::Light, p.isDark() ? p.line.lighter(130) : p.paper);
        q.setColor(group, QPalette::Midlight, p.panel);
        q.setColor(group, QPalette::Mid, p.line);
        // darker(130) divides the HSV value by 1.3, and lighter(130) multiplies it. The midnight
        // line colour has value 146, giving about 112 for Dark and 190 for Light. Its paper has
        // value 78, below the line itself, so paper could not serve as the light edge there.
        q.setColor(group, QPalette::Dark, p.line.darker(130));
        q.setColor(group, QPalette::Shadow, p.shadowColor);
    }
    return q;
}

} // namespace plenk
