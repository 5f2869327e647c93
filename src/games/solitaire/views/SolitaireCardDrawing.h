#pragma once

#include "games/solitaire/KlondikeGame.h"

#include <QColor>

class QPainter;

namespace plenk {

// The fixed card colours: a card looks the same in every Space.
namespace CardColors {
[[nodiscard]] const QColor &paper();
[[nodiscard]] const QColor &ink();
[[nodiscard]] const QColor &brass(); // also the pot's tan
[[nodiscard]] const QColor &sand(); // also the inside of the pot
[[nodiscard]] const QColor &mint();
[[nodiscard]] QColor backGreen();
[[nodiscard]] QColor suit(CardSuit suit);
} // namespace CardColors

// Both routines draw into a painter already scaled so that 100 × 140 units fill the card.
void drawCardFace(QPainter &painter, CardSuit suit, qint64 rank);
void drawCardBack(QPainter &painter);
// (x, y) is the middle of the plant's ground line, in the painter's current units.
void drawPottedPlant(QPainter &painter, qreal x, qreal y, const QColor &leafColor);
// The caption under a rank's illustration; out-of-range ranks take the nearest one.
[[nodiscard]] QString cardCaption(qint64 rank);

} // namespace plenk
