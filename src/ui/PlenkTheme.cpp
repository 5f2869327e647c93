/*
 * Turns a text role and a reading size into a QFont. The role's index selects a row with base
 * size, weight and design; pixelSize adds the reading-size step, and makeFont joins the result
 * with the family list of the design. The display fonts skip the table and are kept in statics.
 * The two raw-value functions translate the reading size to and from its stored text.
 */
#include "ui/PlenkTheme.h"

#include <QFontDatabase>

namespace plenk {

// ReadingPreferences stores these strings, so renaming one would make sizes already saved
// unrecognisable.
QString rawValue(PlenkTextSize size)
{
    switch (size) {
    case PlenkTextSize::normal:
        return QStringLiteral("normal");
    case PlenkTextSize::comfortable:
        return QStringLiteral("comfortable");
    }
    return QStringLiteral("normal");
}

// Searches by comparing with rawValue, so both directions share one set of strings. A size absent
// from allTextSizes is never found, and "Comfortable" with a capital gives nullopt.
std::optional<PlenkTextSize> textSizeFromRawValue(QStringView raw)
{
    for (const PlenkTextSize size : allTextSizes) {
        if (raw == rawValue(size))
            return size;
    }
    return std::nullopt;
}

namespace PlenkTheme {

namespace {

struct RoleSpec {
    int size;
    QFont::Weight weight;
    Design design;
};

// Indexed by the role's case index.
constexpr std::array<RoleSpec, 10> roleTable {{
    {32, QFont::Medium, Design::monospaced}, // hero
    {28, QFont::Medium, Design::rounded}, // title
    {17, QFont::Medium, Design::rounded}, // cardTitle
    {13, QFont::Normal, Design::standard}, // body
    {12, QFont::Normal, Design::standard}, // callout
    {12, QFont::Normal, Design::standard}, // caption
    {13, QFont::Medium, Design::standard}, // navigation
    {12, QFont::Medium, Design::monospaced}, // button
    {11, QFont::DemiBold, Design::monospaced}, // label
    {12, QFont::Medium, Design::monospaced}, // status
}};

const RoleSpec &spec(FunctionalText role)
{
    // Rows must stay in enum order: label has index 8 and so gets 11 pixels, DemiBold, monospaced.
    // at() throws std::out_of_range for an index past the last row.
    return roleTable.at(static_cast<size_t>(role));
}

} // namespace

QStringList families(Design design)
{
    // Qt's font database needs a QGuiApplication, so no font may be requested before one exists.
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    switch (design) {
    case Design::standard:
        return {system};
    case Design::rounded:
        return {QStringLiteral("Quicksand"), system};
    case Design::monospaced:
        return {QStringLiteral("JetBrains Mono"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
            QStringLiteral("monospace")};
    }
    return {system};
}

QFont makeFont(int pixelSize, QFont::Weight weight, Design design)
{
    QFont font;
    font.setFamilies(families(design));
    // Steers Qt's own matching towards a fixed-width face if none of the listed families is
    // installed.
    if (design == Design::monospaced)
        font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

const QFont &brand()
{
    // The system family is looked up on the first call only; a later change of desktop font does
    // not reach this static or the others below.
    static const QFont font = makeFont(44, QFont::ExtraBold, Design::rounded);
    return font;
}

const QFont &eyebrow()
{
    static const QFont font = makeFont(10, QFont::DemiBold, Design::monospaced);
    return font;
}

const QFont &microLabel()
{
    static const QFont font = makeFont(9, QFont::Medium, Design::monospaced);
    return font;
}

const QFont &clock()
{
    static const QFont font = makeFont(64, QFont::Light, Design::monospaced);
    return font;
}

const QFont &compactClock()
{
    static const QFont font = makeFont(36, QFont::Light, Design::monospaced);
    return font;
}

const QFont &largeSymbol()
{
    static const QFont font = makeFont(26, QFont::Light, Design::standard);
    return font;
}

const QFont &symbol()
{
    static const QFont font = makeFont(20, QFont::Normal, Design::standard);
    return font;
}

int baseSize(FunctionalText role)
{
    return spec(role).size;
}
QFont::Weight weight(FunctionalText role)
{
    return spec(role).weight;
}
Design design(FunctionalText role)
{
    return spec(role).design;
}

int pixelSize(FunctionalText role, PlenkTextSize size)
{
    // The step is the same for each role: label goes from 11 to 13, hero from 32 to 34.
    return baseSize(role) + (size == PlenkTextSize::comfortable ? 2 : 0);
}

// Builds a new font on each call, so a caller must ask again after the reading size changes.
QFont font(FunctionalText role, PlenkTextSize size)
{
    return makeFont(pixelSize(role, size), weight(role), design(role));
}

} // namespace PlenkTheme

} // namespace plenk
