#include "games/minesweeper/views/MinesweeperDrawing.h"

#include "platform/ResourceBundle.h"
#include "ui/KitDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace plenk {

namespace {

using Digit = std::array<std::array<bool, 5>, 7>;

Digit digit(const std::array<const char *, 7> &rows)
{
    Digit bits {};
    for (size_t r = 0; r < 7; ++r) {
        for (size_t c = 0; c < 5; ++c)
            bits.at(r).at(c) = rows.at(r)[c] == '1';
    }
    return bits;
}

// The pixel companion's face, for a mine when the mascot sprite is not installed.
const QStringList &companionFace()
{
    static const QStringList pixels {QStringLiteral("000111111000"), QStringLiteral("001111111100"),
        QStringLiteral("011011110110"), QStringLiteral("011111111110"), QStringLiteral("011100001110"),
        QStringLiteral("001111111100"), QStringLiteral("000111111000"), QStringLiteral("001111111100"),
        QStringLiteral("011011110110"), QStringLiteral("010011110010"), QStringLiteral("000110011000"),
        QStringLiteral("001100001100")};
    return pixels;
}

// Rectangles in grid units, collected into one path per colour so a square costs a few fills.
class UnitPath {
public:
    explicit UnitPath(double unit)
        : m_unit(unit)
    {
    }
    UnitPath &add(double x, double y, double w, double h)
    {
        m_path.addRect(x * m_unit, y * m_unit, w * m_unit, h * m_unit);
        return *this;
    }
    void fill(QPainter &painter, const QColor &color, double opacity = 1)
    {
        if (m_path.isEmpty())
            return;
        QColor shade = color;
        if (opacity < 1)
            shade.setAlphaF(static_cast<float>(opacity));
        painter.fillPath(m_path, shade);
        m_path.clear();
        m_path.setFillRule(Qt::WindingFill);
    }

private:
    double m_unit;
    QPainterPath m_path;
};

void drawFlag(QPainter &painter, const MinesweeperColors &colors, double t, bool wrong)
{
    UnitPath path(t);
    path.add(8, 5, 2, 13).add(7, 18, 5, 1).add(5, 19, 9, 1).fill(painter, colors.ink);
    path.add(10, 5, 7, 2).add(10, 7, 9, 2).add(10, 9, 7, 2).fill(painter, colors.signalRed);
    if (!wrong)
        return;
    static constexpr std::array<std::array<int, 2>, 16> cross {{{6, 8}, {13, 8}, {7, 9}, {12, 9}, {8, 10}, {11, 10},
        {9, 11}, {10, 11}, {10, 12}, {9, 12}, {11, 13}, {8, 13}, {12, 14}, {7, 14}, {13, 15}, {6, 15}}};
    for (const auto &[x, y] : cross)
        path.add(x, y, 2, 2);
    path.fill(painter, colors.signalRed);
}

} // namespace

const MinesweeperColors &minesweeperColors()
{
    static const MinesweeperColors colors {QColor(248, 240, 216), QColor(238, 231, 210), QColor(239, 195, 173),
        QColor(255, 251, 239), QColor(194, 185, 151), QColor(183, 174, 144), QColor(51, 64, 58), QColor(175, 77, 58),
        QColor(187, 163, 106), QColor(181, 213, 162),
        {QColor(55, 97, 124), QColor(54, 96, 68), QColor(163, 72, 56), QColor(105, 81, 127), QColor(129, 67, 52),
            QColor(53, 105, 104), QColor(55, 64, 55), QColor(96, 87, 77)}};
    return colors;
}

const Digit &minesweeperDigit(int count)
{
    static const std::array<Digit, 8> digits {
        digit({"00100", "01100", "00100", "00100", "00100", "00100", "01110"}),
        digit({"01110", "10001", "00001", "00010", "00100", "01000", "11111"}),
        digit({"11110", "00001", "00001", "01110", "00001", "00001", "11110"}),
        digit({"00010", "00110", "01010", "10010", "11111", "00010", "00010"}),
        digit({"11111", "10000", "10000", "11110", "00001", "00001", "11110"}),
        digit({"01110", "10000", "10000", "11110", "10001", "10001", "01110"}),
        digit({"11111", "00001", "00010", "00100", "01000", "01000", "01000"}),
        digit({"01110", "10001", "10001", "01110", "10001", "10001", "01110"}),
    };
    return digits.at(static_cast<size_t>(std::clamp(count, 1, 8) - 1));
}

const QImage &minesweeperMineSprite()
{
    static const QImage sprite = [] {
        const auto path = platform::ResourceBundle::main().url(
            QStringLiteral("plenk-front-neutral-00"), QStringLiteral("png"), QStringLiteral("Sprites"));
        return path ? platform::readPngResource(*path) : QImage();
    }();
    return sprite;
}

void drawMinesweeperTile(QPainter &painter, const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded,
    double width, double height, const QImage &sprite)
{
    const double m = std::min(width, height);
    if (!(m > 0))
        return;
    const double t = m / 24;
    const MinesweeperColors &colors = minesweeperColors();
    const bool shownMine = cell.isMine && phase == MinesweeperPhase::lost;
    const bool open = cell.isRevealed || shownMine;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The tile keeps its aspect ratio of 1, centred in a frame that is not square.
    painter.translate((width - m) / 2, (height - m) / 2);

    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, m, m), m * 0.1, m * 0.1);
    painter.fillPath(body, isExploded ? colors.exploded : open ? colors.uncovered : colors.covered);
    QPainterPath edge;
    edge.addRoundedRect(QRectF(t / 2, t / 2, m - t, m - t), m * 0.09, m * 0.09);
    painter.strokePath(edge, QPen(isExploded ? colors.signalRed : colors.outline, std::max(0.6 * t, 1.0)));

    UnitPath path(t);
    if (!open) {
        path.add(2, 2, 20, 1).add(2, 3, 1, 18).fill(painter, colors.bevelLight);
        path.add(3, 21, 19, 1).add(21, 3, 1, 18).fill(painter, colors.bevelDark);
    }

    if (cell.isFlagged || (phase == MinesweeperPhase::won && cell.isMine)) {
        drawFlag(painter, colors, t, phase == MinesweeperPhase::lost && !cell.isMine);
    } else if (!cell.isMine && cell.isRevealed) {
        if (cell.adjacentMines < 1) {
            path.add(11.5, 11.5, 1, 1).fill(painter, colors.outline, 0.5);
        } else {
            const int count = static_cast<int>(std::min<qint64>(cell.adjacentMines, 8));
            const Digit &bits = minesweeperDigit(count);
            for (size_t r = 0; r < bits.size(); ++r) {
                for (size_t c = 0; c < bits.at(r).size(); ++c) {
                    if (bits.at(r).at(c))
                        path.add(7 + 2.0 * double(c), 5 + 2.0 * double(r), 2, 2);
                }
            }
            path.fill(painter, colors.numbers.at(static_cast<size_t>(count - 1)));
        }
    } else if (cell.isMine && phase != MinesweeperPhase::won && (cell.isRevealed || phase == MinesweeperPhase::lost)) {
        const QRectF picture(t, t, m - 2 * t, m - 2 * t);
        if (!sprite.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false); // keep the pixel art crisp
            painter.drawImage(picture, sprite);
        } else {
            painter.translate(picture.topLeft());
            drawPixelCompanion(painter, companionFace(), colors.ink, picture.width(), picture.height());
        }
    } else {
        path.add(17, 16, 2, 2).add(15, 18, 2, 2).fill(painter, colors.outline, 0.4);
    }
    painter.restore();
}

void drawMinesweeperFace(QPainter &painter, MinesweeperPhase phase, double width, double height)
{
    const double u = std::min(width, height) / 28;
    if (!(u > 0))
        return;
    const MinesweeperColors &colors = minesweeperColors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    UnitPath path(u);
    path.add(4, 3, 20, 18).fill(painter, colors.ink);
    path.add(5, 4, 18, 16).fill(painter, colors.covered);
    path.add(7, 6, 14, 11).fill(painter, colors.ink);
    path.add(11, 21, 6, 2).fill(painter, colors.ochre);
    path.add(7, 23, 14, 2).fill(painter, colors.ink);
    path.add(8, 23, 12, 1).fill(painter, colors.covered);
    path.add(20, 18, 1, 1).fill(painter, colors.phosphor);
    switch (phase) {
    case MinesweeperPhase::ready:
    case MinesweeperPhase::playing:
        path.add(10, 9, 2, 2).add(16, 9, 2, 2).add(11, 13, 6, 1).add(10, 12, 1, 1).add(17, 12, 1, 1);
        path.fill(painter, colors.phosphor);
        break;
    case MinesweeperPhase::won:
        path.add(10, 8, 2, 1).add(9, 9, 1, 1).add(12, 9, 1, 1);
        path.add(16, 8, 2, 1).add(15, 9, 1, 1).add(18, 9, 1, 1);
        path.add(10, 12, 8, 1).add(11, 13, 6, 1).add(12, 14, 4, 1);
        path.fill(painter, colors.phosphor);
        path.add(25, 3, 1, 5).add(23, 5, 5, 1).fill(painter, colors.ochre);
        break;
    case MinesweeperPhase::lost:
        path.add(9, 10, 4, 1).add(15, 10, 4, 1).add(12, 13, 4, 1).fill(painter, colors.phosphor);
        break;
    }
    painter.restore();
}

} // namespace plenk
