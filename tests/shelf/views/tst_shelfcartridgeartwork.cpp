#include "shelf/views/ShelfCartridgeArtwork.h"

#include "games/minesweeper/views/MinesweeperDrawing.h"
#include "games/solitaire/views/SolitaireCardDrawing.h"
#include "ui/PlenkPalette.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace plenk;
using Game = ShelfCartridgeArtwork::Game;

namespace {

QImage render(Game game, const PlenkPalette &palette = PlenkPalette::morningCafe())
{
    QImage image(ShelfCartridgeArtwork::casingWidth, ShelfCartridgeArtwork::casingHeight + 4,
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ShelfCartridgeArtwork::paint(painter, palette, game);
    return image;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3
        && a.alpha() == 255;
}

// The hearts' red, blended as it is on a small turned card.
bool reddish(QColor c)
{
    return c.red() - c.green() > 60 && c.red() - c.blue() > 60;
}

// The pixels of `colour` (or matching `matches`) inside the window, counted per quadrant (top
// left, top right, bottom left, bottom right).
std::array<int, 4> countInWindow(const QImage &image, const std::function<bool(QColor)> &matches)
{
    const QRect window = ShelfCartridgeArtwork::windowRect().toAlignedRect();
    std::array<int, 4> counts {};
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) {
            if (matches(image.pixelColor(x, y))) {
                const int quadrant = (y > window.center().y() ? 2 : 0) + (x > window.center().x() ? 1 : 0);
                ++counts.at(static_cast<size_t>(quadrant));
            }
        }
    }
    return counts;
}

std::array<int, 4> countInWindow(const QImage &image, const QColor &colour)
{
    return countInWindow(image, [colour](QColor c) { return near(c, colour); });
}

int total(const std::array<int, 4> &counts)
{
    return counts[0] + counts[1] + counts[2] + counts[3];
}

} // namespace

class tst_ShelfCartridgeArtwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void solitaireShowsTheCardBackOnTheLeft();
    void minesweeperShowsTheFlagAtTheBottomLeft();
    void hardShadowFollowsTheScheme_data();
    void hardShadowFollowsTheScheme();
    void widgetIsFixedAndHidden();
};

void tst_ShelfCartridgeArtwork::solitaireShowsTheCardBackOnTheLeft()
{
    const QImage image = render(Game::solitaire);
    // The back, turned left behind the ace, shows its green on the left of the window only.
    const auto green = countInWindow(image, CardColors::backGreen());
    QVERIFY2(green[0] + green[2] > 300, qPrintable(QString::number(total(green))));
    QCOMPARE(green[1] + green[3], 0);
    // The king of hearts on the right: its red is there, not on the left (the ace is black).
    const auto hearts = countInWindow(image, reddish);
    QVERIFY(hearts[1] + hearts[3] > 20);
    QCOMPARE(hearts[0] + hearts[2], 0);
}

void tst_ShelfCartridgeArtwork::minesweeperShowsTheFlagAtTheBottomLeft()
{
    const QImage image = render(Game::minesweeper);
    const auto red = countInWindow(image, minesweeperColors().signalRed);
    QVERIFY2(red[2] > 10, qPrintable(QString::number(total(red))));
    QCOMPARE(red[0] + red[1] + red[3], 0); // one flag, on the bottom-left square
    QCOMPARE(total(countInWindow(image, CardColors::backGreen())), 0);
    // Four covered squares and four revealed ones (the mine's square among them).
    const auto covered = countInWindow(image, minesweeperColors().covered);
    const auto uncovered = countInWindow(image, minesweeperColors().uncovered);
    QVERIFY(total(covered) > 1000);
    QVERIFY(total(uncovered) > 1000);
}

void tst_ShelfCartridgeArtwork::hardShadowFollowsTheScheme_data()
{
    QTest::addColumn<PlenkPalette>("palette");
    QTest::addColumn<double>("alpha");
    QTest::newRow("light") << PlenkPalette::morningCafe() << 0.18;
    QTest::newRow("dark") << PlenkPalette::midnightDesk() << 0.36;
}

void tst_ShelfCartridgeArtwork::hardShadowFollowsTheScheme()
{
    QFETCH(PlenkPalette, palette);
    QFETCH(double, alpha);
    const QImage image = render(Game::solitaire, palette);
    // Under the casing's middle, only the shadow is drawn.
    const QColor below = image.pixelColor(ShelfCartridgeArtwork::casingWidth / 2, ShelfCartridgeArtwork::casingHeight);
    QVERIFY2(qAbs(below.alphaF() - alpha) < 0.01, qPrintable(QString::number(below.alphaF())));
    QCOMPARE(
        image.pixelColor(ShelfCartridgeArtwork::casingWidth / 2, ShelfCartridgeArtwork::casingHeight + 2).alpha(), 0);
}

void tst_ShelfCartridgeArtwork::widgetIsFixedAndHidden()
{
    ShelfCartridgeArtwork artwork(Game::minesweeper);
    QCOMPARE(artwork.size(), QSize(192, 170));
    QCOMPARE(artwork.minimumSize(), artwork.maximumSize());
    QVERIFY(QAccessible::queryAccessibleInterface(&artwork)->state().invisible);
}

QTEST_MAIN(tst_ShelfCartridgeArtwork)
#include "tst_shelfcartridgeartwork.moc"
