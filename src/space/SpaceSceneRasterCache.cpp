/*
 * Renders a Space's backdrop into an image and keeps recent results, so repainting at an unchanged
 * size need not draw the scene again. A request is first reduced to a key of whole points and a
 * scale of 1 or 2; obtain() looks the key up, and on a miss renders it and stores the result.
 * Entries are ordered from least to most recently used, and their summed cost must change together
 * with the list.
 */
#include "space/SpaceSceneRasterCache.h"

#include "space/SpaceSceneDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenk {

namespace {

// Rounds half away from zero, at least 0; not finite is 0. Far above any real view size, so the
// cast cannot overflow.
int wholePoints(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::round(value), 0.0, 1'000'000.0));
}

} // namespace

// Nearby requests share one raster: 1280.4 by 719.5 at scale 1.5 becomes 1280 by 720 at 2. A scale
// of 1.25 gives 1, and 3 gives 2.
SpaceSceneRasterKey SpaceSceneRasterKey::make(SpacePreset space, QSizeF size, double displayScale)
{
    const double ratio = std::isfinite(displayScale) ? std::round(displayScale) : 1.0;
    return {space, wholePoints(size.width()), wholePoints(size.height()), ratio >= 2 ? 2 : 1};
}

QString SpaceSceneRasterKey::cacheKey() const
{
    return rawValue(space) + u'.' + QString::number(width) + u'.' + QString::number(height) + u'.'
        + QString::number(scale);
}

QImage renderSpaceSceneRaster(const SpaceSceneRasterKey &key, const SpaceIllustrations &illustrations)
{
    if (key.isEmpty())
        return {};
    QImage image(key.width * key.scale, key.height * key.scale, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Set before the painter opens, so the scene draws in points while filling width * scale
    // pixels.
    image.setDevicePixelRatio(key.scale);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::black);
    QPainter painter(&image);
    drawSpaceSceneDrawing(painter, key.space, QSizeF(key.width, key.height), illustrations);
    return image;
}

SpaceSceneRasterCache &SpaceSceneRasterCache::shared()
{
    static SpaceSceneRasterCache *const cache = new SpaceSceneRasterCache; // lives for the process
    return *cache;
}

qint64 SpaceSceneRasterCache::cost(const QImage &image)
{
    // Bytes held: 1280 by 720 at scale 2 is 2560 * 4 * 1440 = 14,745,600.
    return static_cast<qint64>(image.bytesPerLine()) * image.height();
}

std::shared_ptr<const SpaceSceneRaster> SpaceSceneRasterCache::find(const SpaceSceneRasterKey &key)
{
    const QString name = key.cacheKey();
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.key == name; });
    if (it == m_entries.end())
        return nullptr;
    // Most recently used moves to the back.
    std::rotate(it, it + 1, m_entries.end());
    return m_entries.back().raster;
}

void SpaceSceneRasterCache::insert(std::shared_ptr<const SpaceSceneRaster> raster)
{
    if (!raster)
        return;
    const QString name = raster->key.cacheKey();
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.key == name; });
    if (it != m_entries.end()) {
        m_totalCost -= it->cost;
        m_entries.erase(it);
    }
    const qint64 entryCost = cost(raster->image);
    // Checked after the old entry is gone, and before the loop below would evict everything for an
    // image that cannot fit.
    if (entryCost > costLimit)
        return;
    m_entries.push_back({name, std::move(raster), entryCost});
    m_totalCost += entryCost;
    // The front holds the least recently used entry.
    while (static_cast<int>(m_entries.size()) > countLimit || m_totalCost > costLimit) {
        m_totalCost -= m_entries.front().cost;
        m_entries.erase(m_entries.begin());
    }
}

std::shared_ptr<const SpaceSceneRaster> SpaceSceneRasterCache::obtain(
    const SpaceSceneRasterKey &key, const SpaceIllustrations &illustrations)
{
    if (key.isEmpty())
        return nullptr;
    if (auto found = find(key))
        return found;
    QImage image = renderSpaceSceneRaster(key, illustrations);
    // Counts attempts, including those that give no image.
    ++m_renders;
    if (image.isNull())
        return nullptr;
    auto raster = std::make_shared<const SpaceSceneRaster>(SpaceSceneRaster {key, std::move(image)});
    insert(raster);
    // Returned even when insert() declined it as too large.
    return raster;
}

// Rasters already handed out live on through their shared pointers; the render count is kept.
void SpaceSceneRasterCache::clear()
{
    m_entries.clear();
    m_totalCost = 0;
}

} // namespace plenk
