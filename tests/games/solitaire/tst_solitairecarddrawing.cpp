/*
 * Paints cards off screen and checks single pixels against the card colours. Drawing functions are
 * tested in card units, 100 wide and 140 high, on an enlarged image, and the helpers turn those
 * units into pixels. The last test grabs the card widget itself, in widget pixels, and compares
 * its states with one another.
 */
#include "games/solitaire/views/SolitaireCardDrawing.h"
#include "games/solitaire/views/SolitaireCardView.h"
#include "ui/views/Accessibility.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;

namespace {

constexpr int scale = 4; // card units to pixels

// The image starts out transparent, so a spot that the drawing misses has alpha 0 and cannot pass
// for a card colour.
QImage render(const std::function<void(QPainter &)> &draw)
{
    QImage image(100 * scale, 140 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(painter);
    return image;
}

// The colour at a point given in card units.
QColor at(const QImage &image, qreal x, qreal y)
{
    // The product is cut down to a whole pixel: x 34.1 becomes 136.4 and reads pixel 136.
    return image.pixelColor(int(x * scale), int(y * scale));
}

// Allows a difference of 2 in each colour channel for rounding in the painting, but requires full
// opacity.
bool near(const QColor &actual, const QColor &expected)
{
    return std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2
        && std::abs(actual.blue() - expected.blue()) <= 2 && actual.alpha() == 255;
}

} // namespace

class tst_SolitaireCardDrawing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backProbes();
    void faceProbes();
    void tenShiftsItsCornerPattern();
    void captionsClamp();
    void pottedPlantBounds();
    void cardViewFitsAndSelects();
};

void tst_SolitaireCardDrawing::backProbes()
{
    const QImage back = render([](QPainter &p) { drawCardBack(p); });
    QVERIFY(near(at(back, 2, 2), CardColors::paper()));
    QVERIFY(near(at(back, 6, 70), CardColors::ink()));
    QVERIFY(near(at(back, 9, 130), CardColors::backGreen()));
    QVERIFY(near(at(back, 20, 70), CardColors::ink())); // panel frame
    QVERIFY(near(at(back, 22, 97), CardColors::sand())); // panel
    QVERIFY(near(at(back, 50.5, 24.5), CardColors::sand())); // the plus sign
    // The check asks merely for something other than the green ground, without fixing the dot's
    // exact colour.
    QVERIFY(!near(at(back, 12, 11), CardColors::backGreen())); // the first dot
}

void tst_SolitaireCardDrawing::faceProbes()
{
    const QImage hearts = render([](QPainter &p) { drawCardFace(p, CardSuit::hearts, 1); });
    QVERIFY(near(at(hearts, 2, 2), CardColors::paper()));
    QVERIFY(!near(at(hearts, 4.5, 70), CardColors::paper())); // the frame line
    QVERIFY(near(at(hearts, 6, 70), CardColors::paper()));
    // Red suits index in their own colour, black suits in ink; both corners.
    QVERIFY(near(at(hearts, 24.8, 10.3), CardColors::suit(CardSuit::hearts)));
    // The far corner is the near one turned by half a circle, so (24.8, 10.3) becomes (75.2,
    // 129.7).
    QVERIFY(near(at(hearts, 100 - 24.8, 140 - 10.3), CardColors::suit(CardSuit::hearts)));
    const QImage clubs = render([](QPainter &p) { drawCardFace(p, CardSuit::clubs, 5); });
    QVERIFY(near(at(clubs, 24.8, 11.9), CardColors::ink()));
    QVERIFY(near(at(clubs, 100 - 24.8, 140 - 11.9), CardColors::ink()));
}

void tst_SolitaireCardDrawing::tenShiftsItsCornerPattern()
{
    const QImage ten = render([](QPainter &p) { drawCardFace(p, CardSuit::hearts, 10); });
    const QImage nine = render([](QPainter &p) { drawCardFace(p, CardSuit::hearts, 9); });
    QVERIFY(near(at(ten, 34.1, 8.8), CardColors::suit(CardSuit::hearts)));
    // The same point is bare paper on a nine, so a shift given to both ranks would fail here.
    QVERIFY(near(at(nine, 34.1, 8.8), CardColors::paper()));
}

void tst_SolitaireCardDrawing::captionsClamp()
{
    // Ranks run from 1 to 13; 0 takes the caption of the low end, and 14 below that of the high
    // end.
    QCOMPARE(cardCaption(0), u"FRESH START"_s);
    QCOMPARE(cardCaption(6), u"SLOW GROWTH"_s);
    QCOMPARE(cardCaption(14), u"THE MAKER"_s);
}

void tst_SolitaireCardDrawing::pottedPlantBounds()
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        drawPottedPlant(painter, 24, 42, Qt::red);
    }
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Faint edge pixels count too, so the rectangle covers everything the plant touches.
            if (image.pixelColor(x, y).alpha() > 0)
                painted |= QRect(x, y, 1, 1);
        }
    }
    // Both corners are inclusive: 22 pixels wide and 35 high, with the bottom row at the y of 42
    // passed in.
    QCOMPARE(painted, QRect(QPoint(14, 8), QPoint(35, 42)));
}

void tst_SolitaireCardDrawing::cardViewFitsAndSelects()
{
    // The height is the limit in a square: 200 high at 100 to 140 gives a width of about 142.9.
    QCOMPARE(SolitaireCardView::fittedRect(QRectF(0, 0, 200, 200)).size(), QSizeF(200 * 100.0 / 140, 200));
    SolitaireCardView view(PlayingCard {CardSuit::spades, 12}, true);
    QVERIFY(ui::isDecorative(&view));
    // At 100 wide the card is 140 high, which leaves two pixels of the height spare.
    view.resize(100, 142);
    const QImage plain = view.grab().toImage();
    view.setSelected(true);
    const QImage selected = view.grab().toImage();
    QVERIFY(plain != selected);
    QCOMPARE(plain.pixelColor(50, 70), selected.pixelColor(50, 70)); // only the border changes
    QVERIFY(plain.pixelColor(50, 1) != selected.pixelColor(50, 1));
    view.setFaceUp(false);
    const QImage back = view.grab().toImage();
    SolitaireCardView noCard(std::nullopt, true);
    noCard.resize(100, 142);
    // A view without a card shows a back even when told to be face up. The probe keeps away from
    // the border, because the other view is still selected.
    QCOMPARE(noCard.grab().toImage().pixelColor(50, 130), back.pixelColor(50, 130));
}

// Widgets can't be created without a QApplication, which this macro sets up.
QTEST_MAIN(tst_SolitaireCardDrawing)
#include "tst_solitairecarddrawing.moc"
