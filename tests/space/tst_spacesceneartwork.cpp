/*
 * Tests the widget that shows a space's backdrop, painting it live until a raster of the right key
 * is ready. A size or space change looks in the shared cache first; on a miss the render is left
 * to the event loop, so the tests check the state at once and then wait for it to change. The
 * cache's render count shows how much work was really done. The cache is declared before the
 * widgets that use it, so it outlives them.
 */
#include "space/SpaceIllustration.h"
#include "space/SpaceSceneDrawing.h"
#include "space/views/SpaceSceneArtwork.h"
#include "ui/views/Accessibility.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using plenk::SpaceIllustrations;
using plenk::SpacePreset;
using plenk::SpaceSceneArtwork;
using plenk::SpaceSceneRasterCache;
using plenk::platform::ResourceBundle;

class tst_SpaceSceneArtwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalKeysShareOneRender();
    void resizeShowsLiveDrawingThenRaster();
    void bundleWithoutIllustrationsShowsTheDrawing();
    void hiddenOrEmptyNeverRenders();

private:
    // No illustrations: the drawn backdrops, whatever is installed.
    const SpaceIllustrations m_none {ResourceBundle(QString())};
};

void tst_SpaceSceneArtwork::equalKeysShareOneRender()
{
    SpaceSceneRasterCache cache;
    QWidget window;
    auto *first = new SpaceSceneArtwork(SpacePreset::rainyWindow, cache, m_none, &window);
    auto *second = new SpaceSceneArtwork(SpacePreset::rainyWindow, cache, m_none, &window);
    first->setGeometry(0, 0, 200, 120);
    second->setGeometry(0, 130, 200, 120);
    window.resize(220, 260);
    window.show();
    QVERIFY(!first->isShowingRaster()); // nothing is rendered while laying out or painting
    QTRY_VERIFY(first->isShowingRaster() && second->isShowingRaster());
    // Both widgets have the same space and size, hence the same key: whichever comes second finds
    // the raster already made.
    QCOMPARE(cache.renderCount(), 1);
    QVERIFY(plenk::ui::isDecorative(first));
}

void tst_SpaceSceneArtwork::resizeShowsLiveDrawingThenRaster()
{
    SpaceSceneRasterCache cache;
    SpaceSceneArtwork artwork(SpacePreset::midnightDesk, cache, m_none);
    artwork.resize(600, 200);
    artwork.show();
    QTRY_VERIFY(artwork.isShowingRaster());
    QCOMPARE(cache.renderCount(), 1);

    // Sizes passed through on the way are not rendered; the one it settles on is.
    artwork.resize(610, 200);
    artwork.resize(625, 200);
    artwork.resize(640, 200);
    QVERIFY(!artwork.isShowingRaster()); // the live drawing covers the gap
    QTRY_VERIFY(artwork.isShowingRaster());
    // Three resizes add one render, since the event loop does not run between them and only the
    // last size is still wanted.
    QCOMPARE(cache.renderCount(), 2);
    QCOMPARE(artwork.currentKey().width, 640);

    // Back to a cached size: shown at once, nothing rendered.
    artwork.resize(600, 200);
    // There is no waiting here on purpose: a cached size has to be shown within the resize itself.
    QVERIFY(artwork.isShowingRaster());
    QVERIFY(!artwork.isRenderPending());
    QCOMPARE(cache.renderCount(), 2);

    // The raster is shown pixel for pixel, and looks like the live drawing.
    const QImage shown = artwork.grab().toImage();
    QImage live(shown.size(), QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&live);
        plenk::drawSpaceSceneDrawing(painter, SpacePreset::midnightDesk, QSizeF(600, 200), m_none);
    }
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32).pixel(500, 60), live.pixel(500, 60));

    artwork.setSpace(SpacePreset::stillwater);
    // The size is unchanged, but the space is part of the key, so the old raster no longer fits.
    QVERIFY(!artwork.isShowingRaster());
    QTRY_VERIFY(artwork.isShowingRaster());
    QCOMPARE(cache.renderCount(), 3);
}

void tst_SpaceSceneArtwork::bundleWithoutIllustrationsShowsTheDrawing()
{
    SpaceSceneRasterCache cache;
    SpaceSceneArtwork artwork(SpacePreset::morningCafe, cache, m_none);
    artwork.resize(900, 340);
    artwork.show();
    QTRY_VERIFY(artwork.isShowingRaster());
    const QImage shown = artwork.grab().toImage();
    // Same canvas size, pixel and colour as the sun probe in the backdrop tests, this time read
    // through the widget.
    QCOMPARE(shown.pixelColor(631, 71), QColor(0xF8EDC6)); // the drawn sun
}

void tst_SpaceSceneArtwork::hiddenOrEmptyNeverRenders()
{
    SpaceSceneRasterCache cache;
    // This one has a good size but is never shown, while the one in the window is shown but has no
    // width. Either is enough to prevent a render.
    SpaceSceneArtwork hidden(SpacePreset::morningCafe, cache, m_none);
    hidden.resize(300, 100);
    QWidget window;
    auto *empty = new SpaceSceneArtwork(SpacePreset::morningCafe, cache, m_none, &window);
    empty->setGeometry(0, 0, 0, 100);
    window.resize(120, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives a render that was wrongly queued the chance to run, so that the count of 0 means
    // something.
    QCoreApplication::processEvents();
    QVERIFY(!hidden.isRenderPending() && !empty->isRenderPending());
    QCOMPARE(cache.renderCount(), 0);
}

QTEST_MAIN(tst_SpaceSceneArtwork)
#include "tst_spacesceneartwork.moc"
