#include "space/views/SpaceSceneArtwork.h"

#include "space/SpaceIllustration.h"
#include "space/SpaceSceneDrawing.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk {

SpaceSceneArtwork::SpaceSceneArtwork(SpacePreset space, QWidget *parent)
    : SpaceSceneArtwork(space, SpaceSceneRasterCache::shared(), SpaceIllustrations::shared(), parent)
{
}

SpaceSceneArtwork::SpaceSceneArtwork(
    SpacePreset space, SpaceSceneRasterCache &cache, const SpaceIllustrations &illustrations, QWidget *parent)
    : QWidget(parent)
    , m_space(space)
    , m_cache(cache)
    , m_illustrations(illustrations)
{
    ui::markDecorative(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_renderTimer.setSingleShot(true);
    connect(&m_renderTimer, &QTimer::timeout, this, &SpaceSceneArtwork::renderRaster);
}

SpaceSceneArtwork::~SpaceSceneArtwork() = default;

void SpaceSceneArtwork::setSpace(SpacePreset space)
{
    if (space == m_space)
        return;
    m_space = space;
    scheduleRender();
    update();
}

SpaceSceneRasterKey SpaceSceneArtwork::currentKey() const
{
    return SpaceSceneRasterKey::make(m_space, QSizeF(size()), devicePixelRatioF());
}

bool SpaceSceneArtwork::isShowingRaster() const
{
    return m_raster && m_raster->key == currentKey();
}

void SpaceSceneArtwork::scheduleRender()
{
    const SpaceSceneRasterKey key = currentKey();
    if (isShowingRaster()) {
        m_renderTimer.stop(); // a render queued for a size we left behind is not wanted
        return;
    }
    if (key.isEmpty() || !isVisible()) {
        m_renderTimer.stop();
        return;
    }
    // A raster of this key made for another view is shown at once.
    if (auto cached = m_cache.find(key)) {
        m_raster = std::move(cached);
        m_renderTimer.stop();
        return;
    }
    // The first raster renders on the next turn of the event loop; later ones wait for the
    // size to settle. Restarting drops the render of the key before.
    m_requestedKey = key;
    m_renderTimer.start(m_raster ? settleMilliseconds : 0);
}

void SpaceSceneArtwork::renderRaster()
{
    const SpaceSceneRasterKey key = currentKey();
    if (key.isEmpty() || !isVisible() || isShowingRaster())
        return;
    if (auto raster = m_cache.obtain(key, m_illustrations)) {
        m_raster = std::move(raster);
        update();
    }
}

void SpaceSceneArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isShowingRaster()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(rect()), m_raster->image);
        return;
    }
    painter.fillRect(rect(), Qt::black);
    drawSpaceSceneDrawing(painter, m_space, QSizeF(size()), m_illustrations);
    // The display density is only known for sure while painting (a move to another screen).
    // A key already asked for is not asked again, so a render that fails cannot loop.
    if (!m_renderTimer.isActive() && m_requestedKey != currentKey())
        QMetaObject::invokeMethod(this, &SpaceSceneArtwork::scheduleRender, Qt::QueuedConnection);
}

void SpaceSceneArtwork::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleRender();
}

void SpaceSceneArtwork::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRender();
}

} // namespace plenk
