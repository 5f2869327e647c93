/*
 * Draws a miniature game cartridge in fixed pixels, either as a widget or straight into a painter
 * supplied by the caller. The static paint() does all the drawing and keeps nothing between calls;
 * the widget adds a stored palette, refreshed through the environment callback. Layers go down
 * back to front: shadow, casing, strip, window, scene, contacts. Each scene is placed about the
 * window's centre, so moving the window moves its scene too.
 */
#include "shelf/views/ShelfCartridgeArtwork.h"

#include "shelf/views/ShelfSurfaces.h"

#include "games/minesweeper/views/MinesweeperDrawing.h"
#include "games/solitaire/views/SolitaireCardView.h"
#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"

#include <QLinearGradient>
#include <QPainter>

#include <array>

namespace plenk {

namespace {

// The heights stack up to the casing's 168: 12 + 6 + 8 + 116 + 8 + 6 + 12. Change one and
// casingHeight in the header has to follow, or the bottom padding no longer matches the top.
constexpr double padding = 12;
constexpr double contentWidth = 168;
constexpr double stripHeight = 6;
constexpr double gap = 8;
constexpr double windowHeight = 116;
constexpr double contactHeight = 6;

// An empty card is drawn as a back. Positive degrees turn clockwise on screen, and the offset runs
// from the window's centre to the card's centre.
struct CartridgeCard {
    std::optional<PlayingCard> card;
    QSizeF size;
    double degrees;
    QPointF offset;
};

// Back to front: a back turned left, the king of hearts turned right, the ace of clubs upright.
const std::array<CartridgeCard, 3> &solitaireCards()
{
    static const std::array<CartridgeCard, 3> cards {{
        {std::nullopt, {58, 81}, -14, {-41, 4}},
        {PlayingCard {CardSuit::hearts, 13}, {58, 81}, 14, {41, 4}},
        {PlayingCard {CardSuit::clubs, 1}, {62, 87}, 0, {0, -4}},
    }};
    return cards;
}

// The patch of squares in the window: a blank, a 1, a mine and a 2 revealed, one flag.
MinesweeperCell cartridgeCell(int index)
{
    // Squares count row by row, so index 4 is the middle of the 3 by 3 patch. The numbers are set
    // by hand, not counted from the neighbours.
    return MinesweeperCell {
        .id = index,
        .isMine = index == 4,
        .adjacentMines = index == 1 ? 1 : (index == 5 ? 2 : 0),
        .isRevealed = index == 0 || index == 1 || index == 4 || index == 5,
        .isFlagged = index == 6,
    };
}

void paintSolitaireScene(QPainter &painter, QPointF centre, const QColor &green)
{
    for (const CartridgeCard &entry : solitaireCards()) {
        painter.save();
        painter.translate(centre + entry.offset);
        painter.rotate(entry.degrees);
        // Centred on the origin, so the card turns about its own middle.
        const QRectF frame(-entry.size.width() / 2, -entry.size.height() / 2, entry.size.width(), entry.size.height());
        SolitaireCardView::paintCard(
            painter, SolitaireCardView::fittedRect(frame), entry.card, entry.card.has_value(), false, green);
        painter.restore();
    }
}

void paintMinesweeperScene(QPainter &painter, QPointF centre)
{
    constexpr double square = 31;
    constexpr double spacing = 3;
    // Three squares and two gaps make 99. Turned by 5 degrees the patch reaches about 54 from its
    // centre, within the window's half height of 58.
    constexpr double patch = 3 * square + 2 * spacing;
    painter.save();
    painter.translate(centre);
    painter.rotate(-5);
    // Stepping back to the patch's corner after the rotation keeps the turn about its centre.
    painter.translate(-patch / 2, -patch / 2);
    for (int index = 0; index < 9; ++index) {
        painter.save();
        // Index 5 is column 2, row 1, so its square starts at (68, 34).
        painter.translate((index % 3) * (square + spacing), (index / 3) * (square + spacing));
        drawMinesweeperTile(painter, cartridgeCell(index), MinesweeperPhase::playing, false, square, square);
        painter.restore();
    }
    painter.restore();
}

} // namespace

ShelfCartridgeArtwork::ShelfCartridgeArtwork(Game game, QWidget *parent)
    : QWidget(parent)
    , m_game(game)
{
    ui::markDecorative(this);
    setFixedSize(sizeHint());
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

QRectF ShelfCartridgeArtwork::windowRect()
{
    // Comes to (12, 26, 168, 116), whose centre (96, 84) is also the casing's centre.
    return {padding, padding + stripHeight + gap, contentWidth, windowHeight};
}

void ShelfCartridgeArtwork::paint(QPainter &painter, const PlenkPalette &palette, Game game, QPointF origin)
{
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF casing(0, 0, casingWidth, casingHeight);

    // A hard edge under the casing, then the casing itself.
    painter.setPen(Qt::NoPen);
    painter.setBrush(shelfPlateShadowColor(palette));
    painter.drawRoundedRect(casing.translated(0, shadowOffset), 12, 12);
    QLinearGradient body(casing.topLeft(), casing.bottomLeft());
    body.setColorAt(0, palette.panel);
    body.setColorAt(1, palette.casing);
    painter.setBrush(body);
    painter.drawRoundedRect(casing, 12, 12);
    strokeRoundedRectInside(painter, casing, 12, palette.line, 1);

    // The strip: three ridges at the leading end and a small green light at the trailing end.
    const double stripTop = padding;
    painter.setBrush(palette.line);
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(QRectF(padding + i * (18 + 4), stripTop + 1.5, 18, 3), 1.5, 1.5);
    painter.setBrush(palette.green);
    // Ends at x = 180, flush with the window's trailing edge.
    painter.drawRect(QRectF(padding + contentWidth - 5, stripTop + 0.5, 5, 5));

    // The window and its scene; the scene is not clipped (every piece stays inside).
    const QRectF window = windowRect();
    painter.setBrush(palette.paper);
    painter.drawRoundedRect(window, 6, 6);
    if (game == Game::solitaire)
        paintSolitaireScene(painter, window.center(), palette.green);
    else
        paintMinesweeperScene(painter, window.center());
    strokeRoundedRectInside(painter, window, 6, palette.line, 1);

    // Seven contacts at the leading end of the bottom row.
    const double contactsTop = window.bottom() + gap;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.line);
    for (int i = 0; i < 7; ++i)
        painter.drawRoundedRect(QRectF(padding + i * (4 + 4), contactsTop, 4, contactHeight), 1, 1);
    painter.restore();
}

void ShelfCartridgeArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, m_palette, m_game);
}

} // namespace plenk
