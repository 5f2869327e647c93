#pragma once

#include <QtGlobal>

#include <functional>

namespace plenk {

// A source of uniformly random 64-bit words. The games draw from the system's secure generator;
// tests hand in their own words.
using RandomWords = std::function<quint64()>;

// The system's cryptographically secure source (QRandomGenerator::system()).
[[nodiscard]] RandomWords systemRandomWords();

// A uniform draw from 0 ... bound - 1 by rejection: words from the top partial range are drawn
// again, so no value is favoured (no modulo bias, and not QRandomGenerator::bounded()'s
// multiply-shift). A bound of 0 or 1 gives 0 without drawing.
[[nodiscard]] quint64 unbiasedDraw(quint64 bound, const RandomWords &words);

} // namespace plenk
