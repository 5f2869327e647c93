/*
 * Paints solitaire card faces, card backs and a potted plant as flat rectangles, in a unit space
 * that the caller has already scaled. drawCardFace and drawCardBack lay down the stock and its
 * frame, then move and scale the painter for drawRankIllustration. That routine either runs a
 * hand-written drawing or parses a compact shape string into coloured rectangles. Later fills
 * cover earlier ones, so the order of calls decides what is seen. Each change of transform, font
 * or pen is wrapped in save and restore, so the painter comes back in the state it arrived in.
 */
#include "games/solitaire/views/SolitaireCardDrawing.h"

#include "ui/PlenkTheme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace plenk {

namespace CardColors {

const QColor &paper()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The other colours returned by reference work the same way; backGreen and suit
    // return fresh values.
    static const QColor color = QColor::fromRgbF(0.98f, 0.95f, 0.87f);
    return color;
}

const QColor &ink()
{
    static const QColor color = QColor::fromRgbF(0.2f, 0.23f, 0.21f);
    return color;
}

const QColor &brass()
{
    static const QColor color = QColor::fromRgbF(0.74f, 0.65f, 0.48f);
    return color;
}

const QColor &sand()
{
    static const QColor color = QColor::fromRgbF(0.92f, 0.86f, 0.71f);
    return color;
}

const QColor &mint()
{
    static const QColor color = QColor::fromRgbF(0.69f, 0.84f, 0.65f);
    return color;
}

QColor backGreen()
{
    return QColor::fromRgbF(0.34f, 0.43f, 0.35f);
}

QColor suit(CardSuit suit)
{
    switch (suit) {
    case CardSuit::hearts:
        return QColor::fromRgbF(0.70f, 0.29f, 0.24f);
    case CardSuit::diamonds:
        return QColor::fromRgbF(0.67f, 0.34f, 0.20f);
    case CardSuit::clubs:
        return QColor::fromRgbF(0.23f, 0.39f, 0.31f);
    case CardSuit::spades:
        return QColor::fromRgbF(0.25f, 0.32f, 0.43f);
    }
    // Reached for a value outside the four suits, so the function returns a usable colour for such
    // a value too.
    return CardColors::ink();
}

} // namespace CardColors

namespace {

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha the colour already has instead of replacing it: 0.5 with opacity 0.5
    // gives 0.25, while an opaque colour simply takes the new opacity. The colour is passed by
    // value, so the caller's copy keeps its alpha.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Filling with an explicit colour ignores the painter's pen and brush, so these calls need no
// set-up and leave no state behind.
void fill(QPainter &painter, qreal x, qreal y, qreal width, qreal height, const QColor &color)
{
    painter.fillRect(QRectF(x, y, width, height), color);
}

// Gives the suit symbol as a bitmap of text rows, '1' for a filled cell. Rows are seven cells
// wide; hearts have six rows and the other suits seven, so a heart comes out one cell shorter. The
// pointers refer to string literals and stay valid after the vector is gone.
std::vector<const char *> suitPattern(CardSuit suit)
{
    switch (suit) {
    case CardSuit::hearts:
        return {"0110110", "1111111", "1111111", "0111110", "0011100", "0001000"};
    case CardSuit::diamonds:
        return {"0001000", "0011100", "0111110", "1111111", "0111110", "0011100", "0001000"};
    case CardSuit::clubs:
        return {"0011100", "0011100", "1111111", "1111111", "0101010", "0001000", "0011100"};
    case CardSuit::spades:
        return {"0001000", "0011100", "0111110", "1111111", "1111111", "0101010", "0011100"};
    }
    return {};
}

// Paints one square per '1', with `origin` as the top left corner of the bitmap. The symbol is 7 ×
// `cell` wide, so callers pass the wanted width divided by seven: 11.0 / 7 gives a symbol 11 units
// wide. An empty pattern draws nothing.
void drawSuitPattern(QPainter &painter, CardSuit suit, QPointF origin, qreal cell, const QColor &color)
{
    const std::vector<const char *> rows = suitPattern(suit);
    for (size_t row = 0; row < rows.size(); ++row) {
        // The row's terminating zero ends the loop, so no separate column count has to match the
        // patterns.
        for (int column = 0; rows[row][column] != '\0'; ++column) {
            if (rows[row][column] == '1')
                fill(painter, origin.x() + column * cell, origin.y() + qreal(row) * cell, cell, cell, color);
        }
    }
}

enum class Anchor { leading, center };

// A bold monospaced text of `size` units. The font is made large and scaled down, so fractional
// card-unit sizes keep their proportions at any card size.
void drawText(QPainter &painter, const QString &text, qreal size, const QColor &color, QPointF point, Anchor anchor)
{
    constexpr int designSize = 100;
    // Made on the first call and shared by later ones; the wanted size comes from the painter's
    // scale, so one font serves all sizes.
    static const QFont font = PlenkTheme::makeFont(designSize, QFont::Bold, PlenkTheme::Design::monospaced);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    const qreal height = metrics.ascent() + metrics.descent();
    painter.save();
    painter.translate(point);
    // Maps the 100-unit design size to the wanted one: size 15 scales by 0.15. The translation
    // comes first, so `point` itself is not scaled.
    painter.scale(size / designSize, size / designSize);
    painter.setFont(font);
    painter.setPen(color);
    // `point` is the left edge of the text for leading and its horizontal middle for center; in
    // both cases it is the vertical middle.
    const qreal left = anchor == Anchor::leading ? 0 : -width / 2;
    // QPainter places text by its baseline, so the ascent is added to the top of the centred box.
    // With ascent 90 and descent 30 the box runs from -60 to 60 and the baseline sits at 30.
    painter.drawText(QPointF(left, -height / 2 + metrics.ascent()), text);
    painter.restore();
}

// One parsed rectangle of an illustration: the colour letter for shapeColor, its opacity, and its
// place in illustration units.
struct Shape {
    char code;
    int opacity; // percent
    QRectF rect;
};

// Shapes written "I 8,9,32,25; B50 9,10,30,23" (code, optional opacity in percent, x,y,w,h).
std::vector<Shape> parseShapes(const char *text)
{
    std::vector<Shape> shapes;
    // Each part between semicolons becomes one shape, so a list must not end with a semicolon: the
    // empty last part would have no code letter to read.
    const QList<QByteArray> items = QByteArray(text).split(';');
    for (const QByteArray &item : items) {
        const QByteArray trimmed = item.trimmed();
        const qsizetype space = trimmed.indexOf(' ');
        const QByteArray head = trimmed.left(space);
        // Splits at the first space: "B50 9,10,30,23" gives the head "B50" and four numbers. Those
        // four are indexed without a check, so each entry must supply all of them.
        const QList<QByteArray> numbers = trimmed.mid(space + 1).split(',');
        // The head's first character is the colour code and the rest the opacity: "B50" becomes
        // 'B' at 50, a bare "I" becomes 'I' at 100.
        Shape shape {head.at(0), head.size() > 1 ? head.mid(1).toInt() : 100, {}};
        shape.rect = QRectF(numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(), numbers[3].toDouble());
        shapes.push_back(shape);
    }
    return shapes;
}

QColor shapeColor(char code, CardSuit suit)
{
    switch (code) {
    case 'I':
        return CardColors::ink();
    case 'B':
        return CardColors::brass();
    case 'S':
        return CardColors::sand();
    case 'P':
        return CardColors::paper();
    case 'M':
        return CardColors::mint();
    default:
        // The tables write 'C' for the card's own suit colour, which is handled here. An unknown
        // letter also ends up in the suit colour.
        return CardColors::suit(suit);
    }
}

// Gives the shape list for a rank, in the format parseShapes reads. Ranks 4 and 6 have no entry
// because drawRankIllustration draws them by hand; 13 uses the default list. Shapes are painted in
// the order written, so outlines come before what lies in them: "I 8,9,32,25" followed by "B
// 9,10,30,23" leaves an ink edge one unit wide.
const char *rankShapes(qint64 rank)
{
    switch (rank) {
    case 1:
        return "I 8,9,32,25; B 9,10,30,23; S 10,11,27,20; I 12,13,23,15; C 36,29,2,2; I55 12,30,6,1; M 17,17,2,3; "
               "M 27,17,2,3; M 19,22,8,1; M 17,21,2,1; M 27,21,2,1; B 20,34,8,4; I 14,38,20,3; C 37,5,5,1; C 39,3,1,5";
    case 2:
        return "I 7,8,22,22; C 8,9,20,20; S 11.4,9,13.2,7.48; I 20.2,10,2.2,4.4; P 10,19.88,16,8.8; B 12,23.4,12,1; "
               "I 21,21,20,20; B 22,22,18,18; S 25,22,12,6.8; I 33,23,2,4; P 24,31.8,14,8; B 26,35,10,1";
    case 3:
        return "I 6,30,34,10; C 7,31,32,8; P 11,32,28,6; I 10,20,31,9; B 11,21,29,7; P 15,22,25,5; I 8,10,30,9; "
               "P 13,12,24,5; C 30,9,3,12";
    case 5:
        return "I 31,22,9,15; P 33,24,5,10; I 10,19,24,20; C 12,21,20,17; B 13,19,18,3; I 15,22,14,2; B 8,40,30,2; "
               "B 17,7,2,7; B 19,5,3,3; B 26,9,2,7; B 28,6,2,4; S 17,28,3,3; S 23,28,3,3";
    case 7:
        return "I 12,39,26,3; B 24,21,3,19; I 18,15,9,3; B 17,10,3,8; C 10,8,20,4; C 7,12,26,7; I 6,19,28,2; "
               "S 11,21,17,2; B50 12,25,3,3; B50 8,30,3,3; I 3,37,14,4; C 4,38,12,2; P 8,39,8,1";
    case 8:
        return "I 4,14,40,27; C 6,16,36,23; S 8,18,32,12; I 11,21,8,7; I 29,21,8,7; P 14,23,2,2; P 32,23,2,2; "
               "B 19,23,10,2; I 14,32,20,6; B 17,33,14,4; C 11,8,16,2; C 29,6,2,6";
    case 9:
        return "I 22,4,2,12; I 24,3,10,2; I 34,5,2,6; I 15,16,19,25; I 12,21,25,16; S 17,18,15,21; S 14,22,21,13; "
               "I 24,18,1,11; B 14,29,21,1; C 21,20,2,5; C 7,38,3,3";
    case 10:
        return "I 5,16,16,26; B 6,17,14,24; S 8,20,10,7; I 9,22,8,3; P 8,36,10,1; P 8,38,8,1; I 18,8,16,33; "
               "C 19,9,14,31; S 21,12,10,7; I 22,14,8,3; P 21,35,10,1; P 21,37,8,1; I 31,22,13,20; S 34,26,7,7; "
               "I 35,28,5,3; P 34,36,7,1; P 34,38,5,1";
    case 11:
        return "I 5,7,29,22; B 6,8,27,20; S 7,9,24,17; I 9,11,20,12; C 30,24,2,2; I55 9,25,6,1; M 11,14,4,1; "
               "M 13,15,3,1; M 11,16,4,1; M 19,17,5,1; B 9,31,28,3; I 7,35,32,7; S 10,36,26,4; I 11,37,2,1; "
               "I 15,37,2,1; I 19,37,2,1; I 23,37,2,1; I 27,37,2,1; I 31,37,2,1; I 32,21,11,11; C 33,22,9,9; "
               "S 34.2,22,6.6,3.74; I 38.6,23,1.1,2.2; P 35,26.94,5,4.4; B 37,28.7,1,1";
    case 12:
        return "I 12,6,27,23; B 13,7,25,21; S 14,8,22,18; I 16,10,18,13; C 35,24,2,2; I55 16,25,6,1; M 21,14,2,3; "
               "M 26,14,2,3; M 23,19,3,1; M 21,18,2,1; M 26,18,2,1; B 22,29,7,6; I 14,35,26,3; B 4,11,3,25; "
               "C 1,8,12,7; C 8,39,34,3; B 38,5,5,1; B 40,3,1,5; C 5,26,5,1; C 7,24,1,5";
    default:
        return "I 3,8,25,23; B 4,9,23,21; S 5,10,20,18; I 7,12,16,13; C 24,26,2,2; I55 7,27,6,1; M 12,16,2,3; "
               "M 15,16,2,3; M 14,21,1,1; M 12,20,2,1; M 15,20,2,1; I 31,10,12,28; B 33,12,8,23; I 34,16,6,2; "
               "I 34,21,6,2; M 35,30,2,2; B 13,31,6,4; I 5,35,23,2; S 4,39,26,4; I 6,40,2,1; I 10,40,2,1; "
               "I 14,40,2,1; I 18,40,2,1; I 22,40,2,1; C 35,40,5,3; C 24,4,5,1; C 26,2,1,5";
    }
}

// Draws four key caps in a two by two grid, 17 units apart. Within each cap the smaller brass and
// sand fills go over the ink block, which leaves the ink showing as an outline.
void drawKeyCaps(QPainter &painter, const QColor &suitColor)
{
    for (int oy : {0, 17}) {
        for (int ox : {0, 17}) {
            fill(painter, ox + 8, oy + 11, 14, 14, CardColors::ink());
            fill(painter, ox + 9, oy + 12, 12, 10, CardColors::brass());
            fill(painter, ox + 10, oy + 12, 10, 8, CardColors::sand());
            fill(painter, ox + 13, oy + 15, 3, 2, suitColor);
            // Caps in the lower row get a second suit-coloured mark, which sets them apart from
            // the upper row.
            if (oy == 17)
                fill(painter, ox + 16, oy + 17, 2, 2, suitColor);
        }
        // Sits outside the inner loop, so it is painted once per row. Its fixed x of 29 falls on
        // the right-hand cap, which spans 25 to 39.
        fill(painter, 29, oy + 18, 2, 1, suitColor);
    }
}

void drawRankIllustration(QPainter &painter, qint64 rank, CardSuit suit)
{
    const QColor suitColor = CardColors::suit(suit);
    // A faint ground line under the illustration, painted first so that the drawing covers it
    // where they meet.
    fill(painter, 5, 43, 38, 2, withOpacity(CardColors::ink(), 0.12));
    if (rank == 4) {
        drawKeyCaps(painter, suitColor);
    } else if (rank == 6) {
        // The plant's base line is at y 42 and one unit high, so the pot stands directly on the
        // ground strip that starts at 43.
        drawPottedPlant(painter, 24, 42, suitColor);
        fill(painter, 7, 36, 6, 5, CardColors::brass());
        fill(painter, 9, 31, 2, 5, suitColor);
        fill(painter, 6, 30, 4, 3, suitColor);
        fill(painter, 10, 27, 4, 4, suitColor);
    } else {
        // Opacity is stored in percent, so "I55" is painted at 0.55 of the ink's alpha.
        for (const Shape &shape : parseShapes(rankShapes(rank)))
            painter.fillRect(shape.rect, withOpacity(shapeColor(shape.code, suit), shape.opacity / 100.0));
    }
    drawSuitPattern(painter, suit, {38, 46}, 4.0 / 7, suitColor);
}

void drawCornerIndex(QPainter &painter, CardSuit suit, qint64 rank)
{
    // Red suits show their own colour in the corner; the other suits use the common ink, not the
    // tint that CardColors::suit gives them.
    const QColor color = isRed(suit) ? CardColors::suit(suit) : CardColors::ink();
    drawText(painter, PlayingCard {suit, rank}.rankLabel(), 15, color, {9, 14}, Anchor::leading);
    // Rank 10 starts its symbol at 30 instead of 24, which leaves six more units for its label.
    drawSuitPattern(painter, suit, {rank == 10 ? 30.0 : 24.0, 8}, 11.0 / 7, color);
}

} // namespace

QString cardCaption(qint64 rank)
{
    static const std::array<const char16_t *, 13> captions {u"FRESH START", u"SAVE A LITTLE", u"GOOD STORIES",
        u"SMALL KEYS", u"TEA BREAK", u"SLOW GROWTH", u"SOFT LIGHT", u"SIDE A", u"CLICK, CLICK", u"LITTLE TOOLS",
        u"THE TINKERER", u"THE DREAMER", u"THE MAKER"};
    // The upper bound of 12 is the last index of the thirteen captions and must change with them.
    // Rank 0 is clamped to index 0, "FRESH START", and rank 14 to index 12, "THE MAKER".
    return QString::fromUtf16(captions[size_t(std::clamp<qint64>(rank - 1, 0, 12))]);
}

// Offsets are measured from the ground point, so the plant reaches from 34 units above y to 1
// below it, and from x - 10 to x + 12. The rim and pot follow the stem and cover its lower end.
void drawPottedPlant(QPainter &painter, qreal x, qreal y, const QColor &leafColor)
{
    fill(painter, x - 1, y - 29, 2, 19, CardColors::ink());
    fill(painter, x - 10, y - 28, 9, 5, leafColor);
    fill(painter, x - 7, y - 24, 6, 3, leafColor);
    fill(painter, x + 1, y - 34, 8, 5, leafColor);
    fill(painter, x + 1, y - 29, 5, 3, leafColor);
    fill(painter, x + 2, y - 22, 10, 5, leafColor);
    fill(painter, x + 1, y - 17, 7, 2, leafColor);
    fill(painter, x - 10, y - 13, 20, 3, CardColors::ink());
    fill(painter, x - 8, y - 10, 16, 10, CardColors::brass());
    fill(painter, x - 6, y - 9, 12, 8, CardColors::sand());
    fill(painter, x - 7, y, 14, 1, CardColors::ink());
}

void drawCardFace(QPainter &painter, CardSuit suit, qint64 rank)
{
    const QColor suitColor = CardColors::suit(suit);
    fill(painter, 0, 0, 100, 140, CardColors::paper());
    // The tinted fill is one unit larger on each side than the paper fill that follows, so what
    // remains of it is a thin frame.
    fill(painter, 4, 4, 92, 132, withOpacity(CardColors::brass(), 0.36));
    fill(painter, 5, 5, 90, 130, CardColors::paper());
    drawCornerIndex(painter, suit, rank);
    painter.save();
    // Moving to the far corner and turning by 180 degrees maps (x, y) to (100 - x, 140 - y). The
    // label at (9, 14) therefore appears upside down at (91, 126), using the same drawing code.
    painter.translate(100, 140);
    painter.rotate(180);
    drawCornerIndex(painter, suit, rank);
    painter.restore();
    fill(painter, 15, 29, 70, 80, withOpacity(suitColor, 0.09));
    const QColor dot = withOpacity(suitColor, 0.2);
    // Eleven rows from 33 to 103 and ten columns from 19 to 82, which keeps the dots inside the
    // tinted panel and above the strip at 105.
    for (int y = 33; y < 104; y += 7) {
        for (int x = 19; x <= 82; x += 7)
            fill(painter, x, y, 1, 1, dot);
    }
    fill(painter, 16, 105, 68, 2, withOpacity(suitColor, 0.28));
    painter.save();
    painter.translate(16, 32);
    // Illustration units are 1.42 card units wide: the point (44, 42) lands at about (78.5, 91.6),
    // inside the panel that ends at (85, 109).
    painter.scale(1.42, 1.42);
    drawRankIllustration(painter, rank, suit);
    painter.restore();
    drawText(painter, cardCaption(rank), 5.1, withOpacity(CardColors::ink(), 0.8), {50, 115}, Anchor::center);
    drawSuitPattern(painter, suit, {76, 95}, 5.0 / 7, withOpacity(suitColor, 0.7));
}

void drawCardBack(QPainter &painter)
{
    fill(painter, 0, 0, 100, 140, CardColors::paper());
    fill(painter, 5, 5, 90, 130, CardColors::ink());
    fill(painter, 7, 7, 86, 126, CardColors::backGreen());
    const QColor dot = withOpacity(CardColors::sand(), 0.3);
    // A checkerboard of 16 by 10 places, half of them filled. The last dot ends at (86, 133),
    // exactly at the lower edge of the green field.
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 10; ++column) {
            if ((row + column) % 2 == 0)
                fill(painter, 11 + 8 * column, 10 + 8 * row, 3, 3, dot);
        }
    }
    // Painted after the dots, so the panel hides those beneath it and the emblem gets a plain
    // ground.
    fill(painter, 19, 39, 62, 61, CardColors::ink());
    fill(painter, 21, 41, 58, 57, CardColors::sand());
    painter.save();
    painter.translate(25, 43);
    painter.scale(1.05, 1.05);
    // Each back carries the rank 1 illustration in clubs, whatever card lies on the other side, so
    // a back gives nothing away.
    drawRankIllustration(painter, 1, CardSuit::clubs);
    painter.restore();
    drawText(painter, QCoreApplication::translate("SolitaireCard", "plenk."), 10, CardColors::paper(), {50, 118},
        Anchor::center);
    // Two one-unit bars that cross at (50, 24) form a small plus above the panel.
    fill(painter, 47, 24, 7, 1, CardColors::sand());
    fill(painter, 50, 21, 1, 7, CardColors::sand());
}

} // namespace plenk
