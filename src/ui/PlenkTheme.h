#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace plenk {

// The user's reading size. "comfortable" grows every role font by 2 pixels.
enum class PlenkTextSize { normal, comfortable };

inline constexpr std::array<PlenkTextSize, 2> allTextSizes {PlenkTextSize::normal, PlenkTextSize::comfortable};

[[nodiscard]] QString rawValue(PlenkTextSize size);
// The case whose raw value equals `raw` exactly.
[[nodiscard]] std::optional<PlenkTextSize> textSizeFromRawValue(QStringView raw);

namespace PlenkTheme {

// The three typeface designs. Monospaced and rounded use the faces installed with the app
// (JetBrains Mono, Quicksand) and fall back to the system's monospace and sans faces.
enum class Design { standard, rounded, monospaced };

// The families tried, in order, for a design; the last entry is always a system family.
[[nodiscard]] QStringList families(Design design);
// A font of `pixelSize` logical pixels (never points) with the weight and design given.
[[nodiscard]] QFont makeFont(int pixelSize, QFont::Weight weight, Design design);

// Fixed fonts for display and decoration: they never follow the text size.
[[nodiscard]] const QFont &brand(); // 44 heavy rounded: the wordmark
[[nodiscard]] const QFont &eyebrow(); // 10 semibold monospaced
[[nodiscard]] const QFont &microLabel(); // 9 medium monospaced
[[nodiscard]] const QFont &clock(); // 64 light monospaced
[[nodiscard]] const QFont &compactClock(); // 36 light monospaced
[[nodiscard]] const QFont &largeSymbol(); // 26 light
[[nodiscard]] const QFont &symbol(); // 20 regular

// Text roles whose size follows the reading size. The order is the order of allCases.
enum class FunctionalText { hero, title, cardTitle, body, callout, caption, navigation, button, label, status };

inline constexpr std::array<FunctionalText, 10> allFunctionalTexts {FunctionalText::hero, FunctionalText::title,
    FunctionalText::cardTitle, FunctionalText::body, FunctionalText::callout, FunctionalText::caption,
    FunctionalText::navigation, FunctionalText::button, FunctionalText::label, FunctionalText::status};

[[nodiscard]] int baseSize(FunctionalText role);
[[nodiscard]] QFont::Weight weight(FunctionalText role);
[[nodiscard]] Design design(FunctionalText role);
// Size = the role's base size, plus 2 for comfortable.
[[nodiscard]] int pixelSize(FunctionalText role, PlenkTextSize size);
[[nodiscard]] QFont font(FunctionalText role, PlenkTextSize size);

} // namespace PlenkTheme

} // namespace plenk
