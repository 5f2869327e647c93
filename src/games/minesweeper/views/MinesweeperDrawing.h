#pragma once

#include "games/minesweeper/MinesweeperGame.h"

#include <QColor>
#include <QImage>

class QPainter;

namespace plenk {

// The fixed colours of the squares and the face: the same in every Space.
struct MinesweeperColors {
    QColor covered, uncovered, exploded, bevelLight, bevelDark, outline, ink, signalRed, ochre, phosphor;
    std::array<QColor, 8> numbers; // counts 1 to 8
};
[[nodiscard]] const MinesweeperColors &minesweeperColors();

// The 7 rows of 5 columns of the digit for `count` (1 to 8; larger counts use 8).
[[nodiscard]] const std::array<std::array<bool, 5>, 7> &minesweeperDigit(int count);

// The mine picture: the mascot sprite from the resources, loaded once; a null image when it is
// not installed (the square then draws the kit's pixel companion instead).
[[nodiscard]] const QImage &minesweeperMineSprite();

// One board square in a width × height frame, drawn as a square on the shorter side. `sprite`
// is the mine picture (null for the pixel-companion stand-in).
void drawMinesweeperTile(QPainter &painter, const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded,
    double width, double height, const QImage &sprite = minesweeperMineSprite());

// The status face: a little computer whose screen smiles, grins or goes flat.
void drawMinesweeperFace(QPainter &painter, MinesweeperPhase phase, double width, double height);

} // namespace plenk
