/*
 * Checks the kit's painting and text functions by drawing into off-screen images and comparing
 * pixels, whole images or returned values with what the palette calls for. The images start out
 * transparent, so an alpha of 0 means that nothing was drawn at that spot. Most tests draw through
 * render; those that depend on the device pixel ratio build their own image. Table-driven tests
 * take their rows from the slot of the same name with the suffix _data. The tests share only
 * constants and helpers, so none relies on another having run first.
 */
#include "ui/KitDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;
using plenk::PlenkPalette;

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// is not a test itself: it runs before the slot whose name it extends, which then runs once for
// each row. Rename both together, or QFETCH finds no data.
class tst_KitDrawing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backgroundFlatWhenTransparencyReduced();
    void backgroundGradientRunsCornerToCorner();
    void textureFirstMarks_data();
    void textureFirstMarks();
    void nightDrawsNothingWhenShort();
    void linenTileMatchesSquareBySquare_data();
    void linenTileMatchesSquareBySquare();
    void backdropGrid_data();
    void backdropGrid();
    void backdropDrawsNothingWhenEmpty();
    void backdropCellsAreSolidAndSeamless_data();
    void backdropCellsAreSolidAndSeamless();
    void backdropDiscAndWater();
    void backdropFaintOpacity();
    void companionCells();
    void scanlinesEveryFourPixels();
    void buttonLook_data();
    void buttonLook();
    void disabledButtonOutlineIsDashed();
    void percent_data();
    void percent();
    void backgroundCacheReusesImage();
};

namespace {

// The device pixel ratio stays 1, so logical coordinates in draw are also pixel coordinates in the
// result. The painter is ended before the return, so that the image is complete and no longer
// being painted on when the caller gets it.
QImage render(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

// These two repeat entries of backdropColours, so that a test can ask for one particular colour.
// Change a triple in both places, or the tests disagree about the same picture.
const QColor backdropDisc = QColor::fromRgbF(0.90f, 0.81f, 0.64f);
const QColor backdropDeep = QColor::fromRgbF(0.09f, 0.21f, 0.26f);

// The colours go through QColor::fromRgbF and rgba(), which rounds them to 8 bits for each
// channel. They are opaque, so QImage::pixel gives them back unchanged from a premultiplied image
// and a plain set lookup is enough.
std::set<QRgb> backdropColours()
{
    std::set<QRgb> colours;
    for (const auto &rgb : {std::array {0.15f, 0.24f, 0.31f}, std::array {0.34f, 0.43f, 0.46f},
             std::array {0.68f, 0.61f, 0.51f}, std::array {0.90f, 0.81f, 0.64f}, std::array {0.23f, 0.37f, 0.40f},
             std::array {0.13f, 0.28f, 0.32f}, std::array {0.09f, 0.21f, 0.26f}, std::array {0.57f, 0.75f, 0.65f}})
        colours.insert(QColor::fromRgbF(rgb[0], rgb[1], rgb[2]).rgba());
    return colours;
}

} // namespace

// The sampled points include places where a texture would show: (0, 0) is the first linen square
// and (18, 20) the first night dot in textureFirstMarks. The two opposite corners would reveal a
// gradient.
void tst_KitDrawing::backgroundFlatWhenTransparencyReduced()
{
    for (const auto space : plenk::allSpacePresets) {
        const PlenkPalette &palette = PlenkPalette::forSpace(space);
        const QImage image = render({300, 200}, [&](QPainter &p) {
            plenk::paintBackground(p, palette, true, {300, 200});
        });
        // No gradient, no wash, no texture: every pixel is backdropTop.
        for (const QPoint point : {QPoint(0, 0), QPoint(299, 199), QPoint(150, 100), QPoint(18, 20), QPoint(1, 1)})
            QCOMPARE(QColor(image.pixel(point)), palette.backdropTop);
    }
}

// The wash is made fully transparent in a copy of the palette, because it would tint the corners.
// The tolerance of 3 levels covers the few pixels between sample and corner: on a 400 x 300
// diagonal, (4, 4) is already about 1 % of the way along.
void tst_KitDrawing::backgroundGradientRunsCornerToCorner()
{
    PlenkPalette palette = PlenkPalette::morningCafe();
    palette.wash = QColor(0, 0, 0, 0);
    const QImage image = render({400, 300}, [&](QPainter &p) {
        plenk::paintBackground(p, palette, false, {400, 300});
    });
    // Off the linen grid (x, y not multiples of 9 near 0), the colour is the gradient alone.
    const QColor topLeft = image.pixel(4, 4);
    // This point is off the linen grid as well: 395 = 9 * 43 + 8 and 295 = 9 * 32 + 7, while a
    // square covers only the first 1.2 pixels of its period.
    const QColor bottomRight = image.pixel(395, 295);
    QVERIFY(qAbs(topLeft.red() - palette.backdropTop.red()) <= 3);
    QVERIFY(qAbs(bottomRight.red() - palette.backdropBottom.red()) <= 3);
    QVERIFY(qAbs(bottomRight.blue() - palette.backdropBottom.blue()) <= 3);
}

// A row names one pixel that must be marked and one that must stay clear, so a texture that is
// shifted or too dense fails as well as a missing one. For rain, the stroke from (34, -13) to (29,
// 9) has fallen 17.5 of its 22 pixels at y = 4.5, which puts it at x = 34 - 5 * 17.5 / 22, about
// 30: hence the mark at (30, 4).
void tst_KitDrawing::textureFirstMarks_data()
{
    QTest::addColumn<plenk::SpacePreset>("space");
    QTest::addColumn<QPoint>("mark");
    QTest::addColumn<QPoint>("empty");
    // linen: a 1.2 square at every 9-pixel grid point from the origin.
    QTest::newRow("linen") << plenk::SpacePreset::morningCafe << QPoint(0, 0) << QPoint(4, 4);
    QTest::newRow("linen second column") << plenk::SpacePreset::morningCafe << QPoint(9, 0) << QPoint(5, 0);
    // rain: column 1 is lowered by 17 from y = -30, so its stroke runs (34,-13) -> (29,9).
    QTest::newRow("rain top band") << plenk::SpacePreset::rainyWindow << QPoint(30, 4) << QPoint(15, 4);
    // night: the first dot is the circle in the 1.6 square at (18, 20).
    QTest::newRow("night") << plenk::SpacePreset::midnightDesk << QPoint(18, 20) << QPoint(10, 10);
    // This dot lies 43 to the right of the first one and 91 below it. The clear pixel at x = 18
    // shows that the lower row does not start at the same x as the first.
    QTest::newRow("night shifted row") << plenk::SpacePreset::midnightDesk << QPoint(61, 111) << QPoint(18, 111);
}

void tst_KitDrawing::textureFirstMarks()
{
    QFETCH(plenk::SpacePreset, space);
    QFETCH(QPoint, mark);
    QFETCH(QPoint, empty);
    const PlenkPalette &palette = PlenkPalette::forSpace(space);
    // Only the texture is painted, without a background, so the alpha channel alone tells marks
    // from gaps. The marks are faint, which is why the test asks for an alpha above 0 and not for
    // a certain strength.
    const QImage image = render({200, 200}, [&](QPainter &p) { plenk::drawTexture(p, palette, 200, 200); });
    QVERIFY2(qAlpha(image.pixel(mark)) > 0, "the first mark is missing");
    QCOMPARE(qAlpha(image.pixel(empty)), 0);
}

// The first night dot sits in a square that starts at y = 20, so a height of 20 has no room for a
// row. The whole image is compared with a blank one of the same size and format, which also
// catches a stray mark elsewhere.
void tst_KitDrawing::nightDrawsNothingWhenShort()
{
    const QImage image
        = render({300, 20}, [&](QPainter &p) { plenk::drawTexture(p, PlenkPalette::midnightDesk(), 300, 20); });
    QImage empty(image.size(), image.format());
    empty.fill(Qt::transparent);
    QCOMPARE(image, empty);
}

void tst_KitDrawing::linenTileMatchesSquareBySquare_data()
{
    QTest::addColumn<qreal>("ratio");
    // At 1.5x the 9-unit period is 13.5 device pixels, so neighbouring squares fall differently on
    // the pixel grid. A tile holding a single period would not repeat exactly there, whereas at 1x
    // and 2x the period is a whole number of pixels.
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

void tst_KitDrawing::linenTileMatchesSquareBySquare()
{
    // The linen texture is drawn as a repeated tile for speed; it must be the same picture as
    // one path of 1.2-pixel squares on the 9-pixel grid.
    QFETCH(qreal, ratio);
    const PlenkPalette &palette = PlenkPalette::morningCafe();
    // Neither side is a multiple of 9 (301 = 33 * 9 + 4, 187 = 20 * 9 + 7), so the repeated tile
    // has to be cut off correctly at the right and bottom edges.
    const QSize size(301, 187);
    const auto make = [&] {
        QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    QImage tiled = make();
    {
        // No antialiasing hint is set on this painter, unlike on the one for the reference. The
        // texture has to arrive at the same soft edges without help from its caller.
        QPainter p(&tiled);
        plenk::drawTexture(p, palette, size.width(), size.height());
    }
    QImage reference = make();
    {
        QPainter p(&reference);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        // Squares are added as long as their origin is inside the size: 21 rows, the last at y =
        // 180, and 34 columns, the last at x = 297. They go into one path and are filled once,
        // with partial coverage where 1.2 units end inside a pixel.
        for (int j = 0; 9 * j < size.height(); ++j) {
            for (int k = 0; 9 * k < size.width(); ++k)
                path.addRect(9.0 * k, 9.0 * j, 1.2, 1.2);
        }
        QColor ink = palette.ink;
        ink.setAlphaF(0.045f);
        p.fillPath(path, ink);
    }
    QCOMPARE(tiled, reference);
}

// The expected cells equal the largest of 3, width / 160 and height / 100. For 320x200 both
// quotients are 2, so 3 applies; for 1600x600 the width decides (10 against 6); for the tall size
// the height does (20 against 0.625).
void tst_KitDrawing::backdropGrid_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("cell");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("320x200") << QSizeF(320, 200) << 3.0 << 107 << 67;
    QTest::newRow("1600x1000") << QSizeF(1600, 1000) << 10.0 << 160 << 100;
    QTest::newRow("1600x600") << QSizeF(1600, 600) << 10.0 << 160 << 60;
    QTest::newRow("tall") << QSizeF(100, 2000) << 20.0 << 5 << 100;
}

// Counts are rounded up so that the grid covers the whole area: 320 / 3 = 106.67 gives 107
// columns, which reach to 321, and 200 / 3 = 66.67 gives 67 rows.
void tst_KitDrawing::backdropGrid()
{
    QFETCH(QSizeF, size);
    QFETCH(double, cell);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const auto grid = plenk::pixelBackdropGrid(size.width(), size.height());
    QCOMPARE(grid.cell, cell);
    QCOMPARE(grid.columns, columns);
    QCOMPARE(grid.rows, rows);
}

// The image is 100 x 100 whatever size is passed on, so cells drawn for a zero or negative size
// would have pixels to land on.
void tst_KitDrawing::backdropDrawsNothingWhenEmpty()
{
    for (const QSizeF size : {QSizeF(0, 100), QSizeF(100, 0), QSizeF(-5, 100)}) {
        const QImage image
            = render({100, 100}, [&](QPainter &p) { plenk::drawPixelBackdrop(p, false, size.width(), size.height()); });
        QCOMPARE(qAlpha(image.pixel(50, 50)), 0);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
}

void tst_KitDrawing::backdropCellsAreSolidAndSeamless_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    // Cell sizes that fall between pixels (7.375, 8.5, 3.33..., 4.12...) and a scaled screen.
    QTest::newRow("1180x850") << QSize(1180, 850) << 1.0;
    QTest::newRow("488x150") << QSize(488, 150) << 1.0;
    QTest::newRow("659x333") << QSize(659, 333) << 1.0;
    QTest::newRow("1180x850 at 1.5") << QSize(1180, 850) << 1.5;
}

void tst_KitDrawing::backdropCellsAreSolidAndSeamless()
{
    // With antialiasing off every pixel must be exactly one of the eight colours: no blended
    // or empty seams between cells, whatever the cell size.
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true); // the drawing must turn it off itself
        plenk::drawPixelBackdrop(p, false, size.width(), size.height());
    }
    const std::set<QRgb> allowed = backdropColours();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A gap left unpainted reads as 0, which is not in the set because the eight colours
            // are opaque. The same lookup thus finds both empty and blended seams.
            if (!allowed.contains(image.pixel(x, y)))
                QFAIL(qPrintable(u"seam or stray colour at %1,%2"_s.arg(x).arg(y)));
        }
    }
}

void tst_KitDrawing::backdropDiscAndWater()
{
    // The disc is sampled at its centre: 1180 * 0.72 = 849.6 rounds to 850, and 850 * 0.34 = 289.
    const QImage image = render({1180, 850}, [](QPainter &p) { plenk::drawPixelBackdrop(p, false, 1180, 850); });
    // The disc: centred at 72 % of the width and 34 % of the height.
    QCOMPARE(image.pixel(qRound(1180 * 0.72), qRound(850 * 0.34)), backdropDisc.rgba());
    // Deep water fills the bottom, away from glints and ripple rows.
    QCOMPARE(image.pixel(10, 845), backdropDeep.rgba());
}

void tst_KitDrawing::backdropFaintOpacity()
{
    const QImage image = render({320, 200}, [](QPainter &p) { plenk::drawPixelBackdrop(p, true, 320, 200); });
    // The expected alpha is 255 * 0.055 = 14.025, so 13 to 15 pass. Two faint layers on top of
    // each other would give about 27 and fail.
    const int alpha = qAlpha(image.pixel(100, 100));
    QVERIFY2(qAbs(alpha - qRound(255 * 0.055)) <= 1, qPrintable(QString::number(alpha)));
}

void tst_KitDrawing::companionCells()
{
    // A 60 x 120 frame gives 5-pixel cells; the row "0110" lights cells 1 and 2.
    const QColor lit = PlenkPalette::morningCafe().phosphor;
    const QImage image = render({60, 120}, [&](QPainter &p) {
        plenk::drawPixelCompanion(p, {u"0110"_s, u"1x1"_s}, lit, 60, 120);
    });
    // Samples the middle of a 5-pixel cell: column 1 is read at x = 7. Alpha is checked separately
    // because QColor(QRgb) ignores it and would make a translucent pixel look solid.
    const auto isLit = [&](int column, int row) {
        return QColor(image.pixel(column * 5 + 2, row * 5 + 2)) == lit
            && qAlpha(image.pixel(column * 5 + 2, row * 5 + 2)) == 255;
    };
    QVERIFY(!isLit(0, 0));
    QVERIFY(isLit(1, 0));
    QVERIFY(isLit(2, 0));
    QVERIFY(!isLit(3, 0));
    QVERIFY(isLit(0, 1));
    QVERIFY(!isLit(1, 1)); // only "1" lights a cell
    QVERIFY(isLit(2, 1));
    // Exact cell edges: cell 1 spans pixels 5..9.
    QCOMPARE(qAlpha(image.pixel(4, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(5, 0)), 255);
    // Cells 1 and 2 form one run from 5 to 14 without a gap, and pixel 15 already belongs to the
    // unlit cell 3.
    QCOMPARE(qAlpha(image.pixel(14, 0)), 255);
    QCOMPARE(qAlpha(image.pixel(15, 0)), 0);
}

void tst_KitDrawing::scanlinesEveryFourPixels()
{
    // Rows 0, 4 and 8 carry a line with an alpha of 255 * 0.07 = 17.85, rounded to 18; the nine
    // rows between them must stay fully transparent.
    const QImage image = render({10, 12}, [](QPainter &p) { plenk::drawScanlines(p, 10, 12); });
    for (int y = 0; y < 12; ++y)
        QCOMPARE(qAlpha(image.pixel(5, y)), y % 4 == 0 ? qRound(255 * 0.07) : 0);
}

// Colours are given as role names, which buttonLook looks up in the row's own palette. A row
// therefore says which role is used and holds for light and dark palettes alike.
void tst_KitDrawing::buttonLook_data()
{
    QTest::addColumn<plenk::SpacePreset>("space");
    QTest::addColumn<plenk::RetroButtonState>("state");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("outline");
    QTest::addColumn<bool>("dashed");
    QTest::addColumn<double>("shadowAlpha");
    QTest::addColumn<double>("offset");

    using S = plenk::RetroButtonState;
    QTest::newRow("primary") << plenk::SpacePreset::morningCafe << S {.primary = true} << u"green"_s
                             << u"primaryLabel"_s << u"line"_s << false << 0.18 << 0.0;
    QTest::newRow("secondary") << plenk::SpacePreset::morningCafe << S {} << u"panel"_s << u"ink"_s << u"line"_s
                               << false << 0.18 << 0.0;
    QTest::newRow("secondary hovered") << plenk::SpacePreset::morningCafe << S {.hovered = true} << u"paper"_s
                                       << u"ink"_s << u"line"_s << false << 0.18 << 0.0;
    // Pressing takes the shadow away and moves the button by 1. With reduceMotion the shadow still
    // goes but the offset stays 0, as the row for that case shows.
    QTest::newRow("pressed dark") << plenk::SpacePreset::midnightDesk << S {.pressed = true} << u"panel"_s << u"ink"_s
                                  << u"line"_s << false << 0.0 << 1.0;
    QTest::newRow("dark shadow") << plenk::SpacePreset::stillwater << S {.primary = true} << u"green"_s
                                 << u"primaryLabel"_s << u"line"_s << false << 0.36 << 0.0;
    QTest::newRow("pressed reduce motion")
        << plenk::SpacePreset::morningCafe << S {.pressed = true, .reduceMotion = true} << u"panel"_s << u"ink"_s
        << u"line"_s << false << 0.0 << 0.0;
    QTest::newRow("increase contrast") << plenk::SpacePreset::rainyWindow << S {.increaseContrast = true} << u"panel"_s
                                       << u"ink"_s << u"ink"_s << false << 0.18 << 0.0;
    // Disabled wins over the other three flags: the fill is casing instead of green or paper, the
    // resting shadow of 0.18 stays and there is no press offset.
    QTest::newRow("disabled primary hovered pressed")
        << plenk::SpacePreset::morningCafe << S {.primary = true, .enabled = false, .hovered = true, .pressed = true}
        << u"casing"_s << u"mutedInk"_s << u"line"_s << true << 0.18 << 0.0;
}

void tst_KitDrawing::buttonLook()
{
    QFETCH(plenk::SpacePreset, space);
    QFETCH(plenk::RetroButtonState, state);
    QFETCH(QString, fill);
    QFETCH(QString, label);
    QFETCH(QString, outline);
    QFETCH(bool, dashed);
    QFETCH(double, shadowAlpha);
    QFETCH(double, offset);
    const PlenkPalette &p = PlenkPalette::forSpace(space);
    // The table is static and built once, but the palette is looked up on each call, so it serves
    // rows with different spaces. A name missing from the table yields a default role, so a new
    // name in the rows needs an entry here.
    const auto role = [&](const QString &name) {
        static const QHash<QString, plenk::PaletteRole> roles {{u"green"_s, plenk::PaletteRole::green},
            {u"panel"_s, plenk::PaletteRole::panel}, {u"paper"_s, plenk::PaletteRole::paper},
            {u"casing"_s, plenk::PaletteRole::casing}, {u"ink"_s, plenk::PaletteRole::ink},
            {u"mutedInk"_s, plenk::PaletteRole::mutedInk}, {u"line"_s, plenk::PaletteRole::line},
            {u"primaryLabel"_s, plenk::PaletteRole::primaryLabel}};
        return plenk::color(p, roles.value(name));
    };
    const plenk::RetroButtonLook look = plenk::retroButtonLook(p, state);
    QCOMPARE(look.fill, role(fill));
    QCOMPARE(look.label, role(label));
    QCOMPARE(look.outline, role(outline));
    QCOMPARE(look.dashedOutline, dashed);
    // The tolerance leaves room for an alpha stored in 8 bits: 0.18 becomes 46 / 255 = 0.1804. The
    // shadow's colour is compared only when the shadow is visible, and through rgb(), which leaves
    // the alpha out.
    QVERIFY(qAbs(look.shadow.alphaF() - shadowAlpha) < 0.002);
    if (shadowAlpha > 0)
        QCOMPARE(look.shadow.rgb(), p.shadowColor.rgb());
    QCOMPARE(look.pressOffset, offset);
}

void tst_KitDrawing::disabledButtonOutlineIsDashed()
{
    const PlenkPalette &p = PlenkPalette::morningCafe();
    const auto look = plenk::retroButtonLook(p, {.enabled = false});
    const QImage image
        = render({120, 42}, [&](QPainter &painter) { plenk::paintRetroButton(painter, QRectF(0, 0, 120, 40), look); });
    // Along the straight top edge (y = 0, away from the corners) the 1-pixel outline alternates
    // 3 pixels of line with 3 pixels of casing.
    QString pattern;
    // Thirty pixels hold five dash periods of 6, so a complete LLLccc turns up wherever the dashes
    // begin. A blended pixel becomes '?' and fails the test, which keeps the dashes sharp.
    for (int x = 10; x < 40; ++x) {
        const QColor c = image.pixel(x, 0);
        pattern += c == p.line ? u'L' : (c == p.casing ? u'c' : u'?');
    }
    QVERIFY2(pattern.contains(u"LLLccc"_s) && !pattern.contains(u'?'), qPrintable(pattern));
    QCOMPARE(QColor(image.pixel(60, 20)), p.casing); // the fill
    // An enabled button's outline is solid.
    const auto solid = plenk::retroButtonLook(p, {});
    const QImage enabled
        = render({120, 42}, [&](QPainter &painter) { plenk::paintRetroButton(painter, QRectF(0, 0, 120, 40), solid); });
    for (int x = 10; x < 40; ++x)
        QCOMPARE(QColor(enabled.pixel(x, 0)), p.line);
}

void tst_KitDrawing::percent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("zero") << 0.0 << u"Off"_s << u"Off"_s;
    QTest::newRow("half") << 0.5 << u"50%"_s << u"50 percent"_s;
    // Only exactly zero reads "Off"; a tiny value above it is shown as 0%.
    QTest::newRow("tiny") << 0.005 << u"0%"_s << u"0 percent"_s;
    QTest::newRow("truncates") << 0.999 << u"99%"_s << u"99 percent"_s;
    // 0.29 * 100 is 28.999999999999996 in double arithmetic, and 0.57 * 100 also lands just below
    // 57. Plain truncation would lose a point, yet 0.999 must still give 99 and not be rounded to
    // 100.
    QTest::newRow("0.29 keeps its point") << 0.29 << u"29%"_s << u"29 percent"_s;
    QTest::newRow("0.57 keeps its point") << 0.57 << u"57%"_s << u"57 percent"_s;
    QTest::newRow("full") << 1.0 << u"100%"_s << u"100 percent"_s;
}

void tst_KitDrawing::percent()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    QCOMPARE(plenk::percentText(value), shown);
    QCOMPARE(plenk::percentSpoken(value), spoken);
}

void tst_KitDrawing::backgroundCacheReusesImage()
{
    plenk::BackgroundCache cache;
    const QImage &first = cache.image(PlenkPalette::rainyWindow(), false, {200, 100}, 1.0);
    // An equal cacheKey means the same image data, so it shows that nothing was rendered again.
    // The key is kept as a number, which makes the later checks independent of what first refers
    // to after another call.
    const qint64 key = first.cacheKey();
    QCOMPARE(cache.image(PlenkPalette::rainyWindow(), false, {200, 100}, 1.0).cacheKey(), key);
    // A new palette re-renders with the new colours.
    const QImage &flat = cache.image(PlenkPalette::midnightDesk(), true, {200, 100}, 1.0);
    QVERIFY(flat.cacheKey() != key);
    QCOMPARE(QColor(flat.pixel(100, 50)), PlenkPalette::midnightDesk().backdropTop);
}

// The moc output is included after the class because Q_OBJECT is used in a .cpp file, and the
// generated code needs the full class definition.
QTEST_MAIN(tst_KitDrawing)
#include "tst_kitdrawing.moc"
