#pragma once

#include "space/SpacePreset.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace plenk {

class SpaceIllustrations;

// What one cached backdrop raster was rendered for: a Space at a whole-point size and a pixel
// density of 1 or 2.
struct SpaceSceneRasterKey {
    SpacePreset space = SpacePreset::morningCafe;
    int width = 0;
    int height = 0;
    int scale = 1;

    // Sizes rounded half away from zero and never negative; a display ratio that rounds to 2 or
    // more renders at 2. Sizes or ratios that are not finite count as 0 and 1.
    [[nodiscard]] static SpaceSceneRasterKey make(SpacePreset space, QSizeF size, double displayScale);
    // "stillwater.900.340.2"
    [[nodiscard]] QString cacheKey() const;
    [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }

    friend bool operator==(const SpaceSceneRasterKey &, const SpaceSceneRasterKey &) = default;
};

// One rendered backdrop; immutable once made.
struct SpaceSceneRaster {
    SpaceSceneRasterKey key;
    QImage image;
};

// Renders the backdrop of `key` into an opaque image of key size × scale pixels (its device
// pixel ratio the scale). A null image when the key is empty or no image can be had.
[[nodiscard]] QImage renderSpaceSceneRaster(const SpaceSceneRasterKey &key, const SpaceIllustrations &illustrations);

// The rasters kept for every backdrop view of the process: at most 8 of them and at most
// 32 MiB of pixels (bytes per line × height) at once; the least recently used go first.
class SpaceSceneRasterCache {
public:
    static constexpr int countLimit = 8;
    static constexpr qint64 costLimit = 33'554'432;

    SpaceSceneRasterCache() = default;
    SpaceSceneRasterCache(const SpaceSceneRasterCache &) = delete;
    SpaceSceneRasterCache &operator=(const SpaceSceneRasterCache &) = delete;

    // The process's cache, shared by the living scene, the Space cards and the welcome choices.
    [[nodiscard]] static SpaceSceneRasterCache &shared();

    [[nodiscard]] std::shared_ptr<const SpaceSceneRaster> find(const SpaceSceneRasterKey &key);
    // Keeps `raster`, replacing an entry of the same key, then evicts down to both limits. A
    // raster larger than the cost limit is not kept.
    void insert(std::shared_ptr<const SpaceSceneRaster> raster);
    // The cached raster of `key`, rendering and keeping it on a miss. Null when nothing could be
    // rendered.
    [[nodiscard]] std::shared_ptr<const SpaceSceneRaster> obtain(
        const SpaceSceneRasterKey &key, const SpaceIllustrations &illustrations);

    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] qint64 totalCost() const { return m_totalCost; }
    // How many rasters obtain() has rendered so far.
    [[nodiscard]] int renderCount() const { return m_renders; }
    void clear();

    [[nodiscard]] static qint64 cost(const QImage &image);

private:
    struct Entry {
        QString key;
        std::shared_ptr<const SpaceSceneRaster> raster;
        qint64 cost = 0;
    };
    std::vector<Entry> m_entries; // least recently used first
    qint64 m_totalCost = 0;
    int m_renders = 0;
};

} // namespace plenk
