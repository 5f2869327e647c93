/*
 * Follows a backdrop from source picture to cached raster: the picture is cut to five levels per
 * colour channel, fitted to the canvas and drawn, or replaced by a hand-drawn scene when the
 * bundle lacks it. Finished scenes are cached by space, size and scale. A swept picture feeds the
 * quantiser and the fixture bundle, while plain black images are enough to test the cache's
 * limits. An illustration set without pictures forces the drawn version, which is checked by the
 * colour of single pixels. The atmosphere and scan line overlays are painted on plain images and
 * compared.
 */
#include "space/SpaceIllustration.h"
#include "space/SpaceSceneDrawing.h"
#include "space/SpaceSceneRasterCache.h"
#include "ui/KitDrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <future>
#include <limits>
#include <memory>

using plenk::SpaceIllustrationLayout;
using plenk::SpaceIllustrations;
using plenk::SpacePreset;
using plenk::SpaceSceneRaster;
using plenk::SpaceSceneRasterCache;
using plenk::SpaceSceneRasterKey;
using plenk::platform::ResourceBundle;

namespace {

// A colourful source: every channel sweeps, so all five levels appear.
QImage sweep(int width, int height)
{
    // The divisors are kept at 1 or more so that a one-pixel side does not divide by zero. Alpha
    // runs from 128 to 255, so a quantiser that merely copied it would fail the check for opaque
    // output.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                qRgba(x * 255 / std::max(width - 1, 1), y * 255 / std::max(height - 1, 1), (x + y) % 256,
                    128 + (x % 128)));
    }
    return image;
}

QImage drawn(SpacePreset space, QSize size, const SpaceIllustrations &illustrations)
{
    QImage image(size, QImage::Format_RGB32);
    // Magenta marks pixels that no drawing step has touched; the corner checks rely on it.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    plenk::drawSpaceSceneDrawing(painter, space, QSizeF(size), illustrations);
    return image;
}

std::shared_ptr<const SpaceSceneRaster> raster(SpacePreset space, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The key repeats the image's size at scale 1, so a test can look the raster up again by the
    // numbers it passed in. The contents do not matter to the cache limits.
    return std::make_shared<const SpaceSceneRaster>(SpaceSceneRaster {{space, width, height, 1}, image});
}

// A bundle holding only Morning Café's illustration, 1600 x 900.
struct FixtureBundle {
    QTemporaryDir dir;
    FixtureBundle()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Illustrations"));
        // The file name has to be the one the lookup uses for Morning Café. The other spaces stay
        // without a picture, which the fallback checks need.
        sweep(1600, 900).save(dir.filePath(QStringLiteral("Illustrations/morning-cafe-interior.png")));
    }
    [[nodiscard]] ResourceBundle bundle() const { return ResourceBundle(dir.path()); }
};

} // namespace

class tst_SpaceBackdrops : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quantize_data();
    void quantize();
    void layout_data();
    void layout();
    void dither();
    void drawnProbes_data();
    void drawnProbes();
    void emptyCanvasDrawsNothing();
    void rasterKey_data();
    void rasterKey();
    void cacheLimits();
    void cacheRendersOncePerKey();
    void illustrationsFromABundle();
    void illustrationLoadsOnceAcrossThreads();
    void committedIllustrationsLoad();
    void atmosphere();
    void crtPitchHasAFloor();
};

// The width is limited to 640 and the height follows: 1600 x 900 shrinks by 0.4 to 640 x 360.
// Smaller pictures are not enlarged. For 1000 x 2 the height comes to 1.28, which rounds to 1.
void tst_SpaceBackdrops::quantize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("1600x900") << QSize(1600, 900) << QSize(640, 360);
    QTest::newRow("500x300 keeps its size") << QSize(500, 300) << QSize(500, 300);
    QTest::newRow("1000x2 rounds to one row") << QSize(1000, 2) << QSize(640, 1);
}

void tst_SpaceBackdrops::quantize()
{
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    const auto display = plenk::quantizeIllustration(sweep(source.width(), source.height()));
    QVERIFY(display);
    QCOMPARE(display->size(), expected);
    QCOMPARE(display->format(), QImage::Format_RGBA8888);
    QSet<uchar> seen;
    for (int y = 0; y < display->height(); ++y) {
        // This format stores red, green, blue and alpha as bytes in that order on every platform,
        // so channel c of pixel x is at 4 * x + c.
        const uchar *line = display->constScanLine(y);
        for (int x = 0; x < display->width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const uchar value = line[4 * x + c];
                // Five even steps from 0 to 255 are 63.75 apart, and rounding gives these values.
                QVERIFY2(value == 0 || value == 64 || value == 128 || value == 191 || value == 255,
                    qPrintable(QString::number(value)));
                seen.insert(value);
            }
            QCOMPARE(line[4 * x + 3], uchar(255));
        }
    }
    // A single row holds too little of the sweep to promise all five levels, so only the taller
    // results are held to that.
    if (expected.height() > 1)
        QCOMPARE(seen.size(), 5);
    // A null image gives an empty result instead of an empty picture.
    QVERIFY(!plenk::quantizeIllustration(QImage()));
}

void tst_SpaceBackdrops::layout_data()
{
    QTest::addColumn<QSizeF>("container");
    QTest::addColumn<QSizeF>("drawn");
    QTest::addColumn<QPointF>("origin");
    // The larger of the two scales wins, so the picture covers the canvas: 900 / 1600 = 0.5625
    // beats 340 / 900, and 900 * 0.5625 = 506.25 high. With the bottoms aligned, the top starts at
    // 340 - 506.25 = -166.25.
    QTest::newRow("900x340 cuts the top") << QSizeF(900, 340) << QSizeF(900, 506.25) << QPointF(0, -166.25);
    // Here the height decides: 400 / 900 = 4 / 9 gives a width of about 711.1, and the surplus is
    // split evenly, so the left edge lies near -205.6.
    QTest::newRow("300x400 cuts the sides")
        << QSizeF(300, 400) << QSizeF(1600 * 4.0 / 9, 400) << QPointF((300 - 1600 * 4.0 / 9) / 2, 0);
}

void tst_SpaceBackdrops::layout()
{
    QFETCH(QSizeF, container);
    QFETCH(QSizeF, drawn);
    QFETCH(QPointF, origin);
    const auto layout = SpaceIllustrationLayout::make(QSizeF(1600, 900), container);
    QCOMPARE(layout.containerSize, container);
    QCOMPARE(layout.drawnSize, drawn);
    QCOMPARE(layout.origin, origin);
    QCOMPARE(layout.origin.y() + layout.drawnSize.height(), container.height()); // bottoms aligned
    // A side below one pixel counts as one.
    QCOMPARE(SpaceIllustrationLayout::make(QSizeF(0, 0), QSizeF(10, 20)).drawnSize, QSizeF(0, 0));
}

void tst_SpaceBackdrops::dither()
{
    // Level 2: only where the Bayer value is 0 or 1, two cells in every 4 x 4 block.
    const QList<QRectF> level2 = plenk::ditherDots(QRectF(10, 20, 32, 32), 2, 4);
    // 32 / 4 makes 8 x 8 cells, which is four blocks of 4 x 4 with two dots each.
    QCOMPARE(level2.size(), 8);
    for (const QRectF &dot : level2) {
        // The pattern starts at the rectangle's own corner, so the offsets 20 and 10 are taken off
        // before the cell is worked out. Measured from 0 the cells would not match.
        const int row = static_cast<int>((dot.top() - 20) / 4);
        const int column = static_cast<int>((dot.left() - 10) / 4);
        QVERIFY(plenk::bayerValue(row, column) < 2);
        QCOMPARE(dot.size(), QSizeF(1.5, 1.5));
    }
    // 9 wide with cell 4: columns at 0, 4 and 8; the last one is 1 wide and stays inside.
    const QList<QRectF> narrow = plenk::ditherDots(QRectF(0, 0, 9, 4), 16, 4);
    // Level 16 lights every cell, so this case tests nothing but the geometry at the right edge.
    QCOMPARE(narrow.size(), 3);
    QCOMPARE(narrow.at(0), QRectF(0, 0, 1.5, 1.5));
    QCOMPARE(narrow.at(1), QRectF(4, 0, 1.5, 1.5));
    QCOMPARE(narrow.at(2), QRectF(8, 0, 1, 1.5));
    // The two ends of the scale: no Bayer value is below 0, so level 0 is empty, while all sixteen
    // values are below 16 and fill every cell of the block.
    QVERIFY(plenk::ditherDots(QRectF(0, 0, 40, 40), 0, 4).isEmpty());
    QCOMPARE(plenk::ditherDots(QRectF(0, 0, 16, 16), 16, 4).size(), 16);
}

// The probes are pixel positions on a 900 x 340 canvas and mean nothing at another size. Some come
// in pairs to pin an edge: 20 pixels from the sun's centre is still the disc, 23 is already the
// paler colour around it.
void tst_SpaceBackdrops::drawnProbes_data()
{
    QTest::addColumn<SpacePreset>("space");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("café sun centre") << SpacePreset::morningCafe << QPoint(631, 71) << QColor(0xF8EDC6);
    QTest::newRow("café sun inside radius 21.76")
        << SpacePreset::morningCafe << QPoint(631 + 20, 71) << QColor(0xF8EDC6);
    QTest::newRow("café sun edge") << SpacePreset::morningCafe << QPoint(631 + 23, 71) << QColor(0xE8E5CF);
    QTest::newRow("café counter") << SpacePreset::morningCafe << QPoint(450, 288) << QColor(0xA98761);
    QTest::newRow("rain mullion") << SpacePreset::rainyWindow << QPoint(450, 150) << QColor(0x334E5A);
    QTest::newRow("rain floor") << SpacePreset::rainyWindow << QPoint(450, 288) << QColor(0x344D58);
    QTest::newRow("moon crescent") << SpacePreset::midnightDesk << QPoint(680, 73) << QColor(0xE4D9B9);
    QTest::newRow("moon cut by the sky") << SpacePreset::midnightDesk << QPoint(705, 67) << QColor(0x172038);
    QTest::newRow("desk mullion") << SpacePreset::midnightDesk << QPoint(625, 150) << QColor(0x4D485D);
    QTest::newRow("jetty post") << SpacePreset::stillwater << QPoint(842, 300) << QColor(0x4E5148);
    QTest::newRow("near shore") << SpacePreset::stillwater << QPoint(300, 283) << QColor(0x1E3539);
}

void tst_SpaceBackdrops::drawnProbes()
{
    QFETCH(SpacePreset, space);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);
    // Without illustrations every space uses its drawn scene, so the probes do not depend on the
    // artwork.
    const SpaceIllustrations none {ResourceBundle(QString())};
    const QImage image = drawn(space, QSize(900, 340), none);
    QCOMPARE(image.pixelColor(probe), expected);
    // The whole canvas is covered.
    for (const QPoint corner : {QPoint(0, 0), QPoint(899, 0), QPoint(0, 339), QPoint(899, 339)})
        QVERIFY(image.pixelColor(corner) != QColor(Qt::magenta));
}

void tst_SpaceBackdrops::emptyCanvasDrawsNothing()
{
    // Each size has a zero or negative side, while the image itself is 50 x 50, so a stray stroke
    // would have somewhere to land and be seen.
    for (const QSizeF size : {QSizeF(0, 100), QSizeF(100, 0), QSizeF(-5, 10)}) {
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        for (const SpacePreset space : plenk::allSpacePresets)
            plenk::drawSpaceScene(painter, space, size);
        // Now the canvas is valid but the list of points is empty, which has to draw nothing as
        // well.
        plenk::fillPolygon(painter, QSizeF(50, 50), {}, 0x000000);
        plenk::strokePolyline(painter, QSizeF(50, 50), {}, 0x000000, 4);
        painter.end();
        QCOMPARE(image.pixelColor(25, 25), QColor(Qt::magenta));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::magenta));
    }
}

void tst_SpaceBackdrops::rasterKey_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<int>("scale");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Width and height are rounded separately: 899.5 goes up to 900 and 339.49 down to 339.
    QTest::newRow("halves away from zero") << QSizeF(899.5, 339.49) << 1.0 << QSize(900, 339) << 1;
    QTest::newRow("ratio 1.49") << QSizeF(10, 10) << 1.49 << QSize(10, 10) << 1;
    QTest::newRow("ratio 1.5") << QSizeF(10, 10) << 1.5 << QSize(10, 10) << 2;
    QTest::newRow("ratio 2") << QSizeF(10, 10) << 2.0 << QSize(10, 10) << 2;
    // The scale is the rounded ratio held between 1 and 2, so denser screens share the double-size
    // render.
    QTest::newRow("ratio 3 renders at 2") << QSizeF(10, 10) << 3.0 << QSize(10, 10) << 2;
    // -3.6 would round to -4 and is raised to 0; 0.49 rounds down to 0.
    QTest::newRow("negative is 0") << QSizeF(-3.6, 0.49) << 1.0 << QSize(0, 0) << 1;
    // Infinity becomes 0 and not a huge canvas, and a ratio that is no number falls back to scale
    // 1.
    QTest::newRow("not finite") << QSizeF(nan, std::numeric_limits<double>::infinity()) << nan << QSize(0, 0) << 1;
}

void tst_SpaceBackdrops::rasterKey()
{
    QFETCH(QSizeF, size);
    QFETCH(double, ratio);
    QFETCH(QSize, expected);
    QFETCH(int, scale);
    const auto key = SpaceSceneRasterKey::make(SpacePreset::stillwater, size, ratio);
    QCOMPARE(QSize(key.width, key.height), expected);
    QCOMPARE(key.scale, scale);
    // One side of 0 is enough to make a key empty, as with QSize.
    QCOMPARE(key.isEmpty(), expected.isEmpty());
    // The scale is part of the text, so renders of one size at different densities do not share an
    // entry.
    QCOMPARE((SpaceSceneRasterKey {SpacePreset::stillwater, 900, 340, 2}.cacheKey()),
        QStringLiteral("stillwater.900.340.2"));
}

void tst_SpaceBackdrops::cacheLimits()
{
    SpaceSceneRasterCache cache;
    // Eight rasters are the most the cache holds. Widths 10 to 80 give each one its own key, with
    // 10 the oldest.
    for (int i = 1; i <= 8; ++i)
        cache.insert(raster(SpacePreset::morningCafe, 10 * i, 10));
    QCOMPARE(cache.count(), 8);
    QVERIFY(cache.find({SpacePreset::morningCafe, 10, 10, 1})); // now the most recently used
    cache.insert(raster(SpacePreset::morningCafe, 90, 10));
    QCOMPARE(cache.count(), 8);
    QVERIFY(cache.find({SpacePreset::morningCafe, 10, 10, 1}));
    QVERIFY(!cache.find({SpacePreset::morningCafe, 20, 10, 1})); // the least recently used went

    // By bytes: two rasters of 12 MiB fit, a third pushes the oldest out.
    cache.clear();
    const int side = 1774; // 1774 * 4 bytes * 1774 rows is just under 12 MiB
    cache.insert(raster(SpacePreset::rainyWindow, side, side));
    cache.insert(raster(SpacePreset::midnightDesk, side, side));
    QCOMPARE(cache.count(), 2);
    cache.insert(raster(SpacePreset::stillwater, side, side));
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.totalCost() <= SpaceSceneRasterCache::costLimit);
    QVERIFY(!cache.find({SpacePreset::rainyWindow, side, side, 1}));
    // The evicted raster's cost has to be subtracted again, or the total would still count three.
    // Cost depends on the image's size and format, so a fresh image will do for comparison.
    QCOMPARE(cache.totalCost(), 2 * SpaceSceneRasterCache::cost(QImage(side, side, QImage::Format_RGB32)));
    // One raster above the whole limit is not kept.
    cache.insert(raster(SpacePreset::morningCafe, 3000, 3000));
    QVERIFY(!cache.find({SpacePreset::morningCafe, 3000, 3000, 1}));
    // Refusing the oversized raster must not push out the two that were already there.
    QCOMPARE(cache.count(), 2);
}

void tst_SpaceBackdrops::cacheRendersOncePerKey()
{
    SpaceSceneRasterCache cache;
    const SpaceIllustrations none {ResourceBundle(QString())};
    const SpaceSceneRasterKey key {SpacePreset::morningCafe, 900, 340, 2};
    const auto first = cache.obtain(key, none);
    QVERIFY(first);
    // The key holds logical units: at scale 2 the image has 900 * 2 by 340 * 2 pixels. The device
    // pixel ratio lets a painter still treat it as 900 x 340.
    QCOMPARE(first->image.size(), QSize(1800, 680));
    QCOMPARE(first->image.devicePixelRatio(), 2.0);
    QVERIFY(!first->image.hasAlphaChannel());
    // This compares pointers, not pixels: the second call has to hand out the same raster.
    QCOMPARE(cache.obtain(key, none), first);
    QCOMPARE(cache.renderCount(), 1);
    QVERIFY(!cache.obtain({SpacePreset::morningCafe, 0, 340, 2}, none)); // an empty key never renders
    QCOMPARE(cache.renderCount(), 1);
}

void tst_SpaceBackdrops::illustrationsFromABundle()
{
    const FixtureBundle fixture;
    const SpaceIllustrations illustrations(fixture.bundle());
    const auto &cafe = illustrations.entry(SpacePreset::morningCafe);
    QVERIFY(cafe.exists());
    QCOMPARE(cafe.sourceSize, QSizeF(1600, 900));
    // The display image is reduced, but the source size is kept beside it at full value.
    QCOMPARE(cafe.display.size(), QSize(640, 360));
    const auto layout = illustrations.layout(SpacePreset::morningCafe, QSizeF(900, 340));
    QVERIFY(layout);
    QCOMPARE(layout->origin, QPointF(0, -166.25));

    // The missing ones have no layout and fall back to the drawn backdrop.
    QVERIFY(!illustrations.exists(SpacePreset::rainyWindow));
    QVERIFY(!illustrations.layout(SpacePreset::rainyWindow, QSizeF(900, 340)));
    const SpaceIllustrations none {ResourceBundle(QString())};
    // The images are equal pixel for pixel, so a bundle that lacks this one picture behaves just
    // like a set with none.
    QCOMPARE(drawn(SpacePreset::rainyWindow, QSize(900, 340), illustrations),
        drawn(SpacePreset::rainyWindow, QSize(900, 340), none));
    // The illustrated one no longer shows the drawing.
    QVERIFY(drawn(SpacePreset::morningCafe, QSize(900, 340), illustrations)
        != drawn(SpacePreset::morningCafe, QSize(900, 340), none));
}

void tst_SpaceBackdrops::illustrationLoadsOnceAcrossThreads()
{
    const FixtureBundle fixture;
    const SpaceIllustrations illustrations(fixture.bundle());
    // Copies of a QImage share their cache key, while a second decode would get a new one. Equal
    // keys therefore prove that the picture was made once.
    const auto load = [&illustrations] { return illustrations.entry(SpacePreset::morningCafe).display.cacheKey(); };
    // The async policy forces real threads; the default one may put the work off until get() and
    // run it in turn on the caller's thread. Nothing touches the entry beforehand, so both calls
    // compete for the first load.
    auto first = std::async(std::launch::async, load);
    auto second = std::async(std::launch::async, load);
    const qint64 a = first.get();
    QCOMPARE(second.get(), a); // the very same image, made once
    QCOMPARE(load(), a);
}

void tst_SpaceBackdrops::committedIllustrationsLoad()
{
    const SpaceIllustrations shipped {ResourceBundle(QStringLiteral(PLENK_RESOURCES_DIR))};
    for (const SpacePreset space : plenk::allSpacePresets) {
        const auto &entry = shipped.entry(space);
        QVERIFY2(entry.exists(), qPrintable(plenk::illustrationName(space)));
        QVERIFY(entry.display.width() <= 640);
    }
    // Kept as 8-bit indices, the very pixels the quantiser made.
    const auto &cafe = shipped.entry(SpacePreset::morningCafe);
    // Five levels in three channels make at most 5 * 5 * 5 = 125 colours, which fit a palette of
    // 256, so one byte per pixel is enough instead of four.
    QCOMPARE(cafe.display.format(), QImage::Format_Indexed8);
    const QImage source(QStringLiteral(PLENK_RESOURCES_DIR "/Illustrations/")
        + plenk::illustrationName(SpacePreset::morningCafe) + QStringLiteral(".png"));
    const auto quantized = plenk::quantizeIllustration(source);
    QVERIFY(quantized);
    // The palette is expanded again so that both sides have the same format and can be compared
    // pixel by pixel.
    QCOMPARE(cafe.display.convertToFormat(QImage::Format_RGBA8888), *quantized);
}

void tst_SpaceBackdrops::atmosphere()
{
    const FixtureBundle fixture;
    const SpaceIllustrations illustrations(fixture.bundle());
    const QSize size(300, 200);
    // Paints the overlay alone on a transparent image, so the result holds nothing but what the
    // overlay added. The fixture has one picture, so its layout is used for every space.
    const auto paint = [&](SpacePreset space, double elapsed, bool reduced, bool withLayout) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        plenk::drawSpaceAtmosphere(painter, space, QSizeF(size), elapsed, reduced,
            withLayout ? illustrations.layout(SpacePreset::morningCafe, QSizeF(size)) : std::nullopt);
        return image;
    };
    QImage blank(size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    for (const SpacePreset space : plenk::allSpacePresets) {
        for (const bool withLayout : {false, true}) {
            QVERIFY(paint(space, 3, false, withLayout) != blank);
            QCOMPARE(paint(space, 3, true, withLayout), blank); // Reduce Transparency draws nothing
            // Elapsed times below zero, and the not-a-number one that follows, count as 0 and give
            // the first moment of the animation.
            QCOMPARE(paint(space, -4, false, withLayout), paint(space, 0, false, withLayout));
            QCOMPARE(paint(space, std::numeric_limits<double>::quiet_NaN(), false, withLayout),
                paint(space, 0, false, withLayout));
        }
    }
}

void tst_SpaceBackdrops::crtPitchHasAFloor()
{
    const auto paint = [](double pitch) {
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        plenk::drawSpaceCRTOverlay(painter, QSizeF(64, 48), pitch);
        return image;
    };
    // Pitches below 0.5 are raised to 0.5.
    QCOMPARE(paint(0.1), paint(0.5));
    // A value that is not a number compares false with everything, so it needs its own check that
    // it reaches the floor too.
    QCOMPARE(paint(std::numeric_limits<double>::quiet_NaN()), paint(0.5));
    // Above the floor the pitch still has to matter; without this, an overlay that ignored it
    // would pass.
    QVERIFY(paint(4) != paint(0.5));
    // Scan lines darken the lower part of each 4-pixel row, not its top.
    const QImage lines = paint(4);
    // 24 is a multiple of 4, so these are the last and the second pixel row of one scan line. Both
    // use column 30, so darkening from left to right cannot affect the result.
    QVERIFY(qGray(lines.pixel(30, 24 + 3)) < qGray(lines.pixel(30, 24 + 1)));
}

QTEST_MAIN(tst_SpaceBackdrops)
#include "tst_spacebackdrops.moc"
