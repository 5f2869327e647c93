#pragma once

#include "space/SpacePreset.h"
#include "space/SpaceSceneRasterCache.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace plenk {

class SpaceIllustrations;

// A Space's backdrop at whatever size the parent gives it: the cached raster of its size and
// display density, shown pixel for pixel, or the live drawing while that raster is being made.
// Renders are queued after layout, never made while painting; only the latest size renders,
// and views with equal keys share one raster. Decorative: hidden from accessibility.
class SpaceSceneArtwork final : public QWidget {
    Q_OBJECT
public:
    // How long a view that already shows a raster waits for its size to settle before it
    // renders a new one (a resize by dragging renders only where it stops).
    static constexpr int settleMilliseconds = 80;

    explicit SpaceSceneArtwork(SpacePreset space, QWidget *parent = nullptr);
    SpaceSceneArtwork(SpacePreset space, SpaceSceneRasterCache &cache, const SpaceIllustrations &illustrations,
        QWidget *parent = nullptr);
    ~SpaceSceneArtwork() override;

    [[nodiscard]] SpacePreset space() const { return m_space; }
    void setSpace(SpacePreset space);

    [[nodiscard]] SpaceSceneRasterKey currentKey() const;
    // Whether the next paint shows a raster (false: the live drawing).
    [[nodiscard]] bool isShowingRaster() const;
    [[nodiscard]] bool isRenderPending() const { return m_renderTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRender();
    void renderRaster();

    SpacePreset m_space;
    SpaceSceneRasterCache &m_cache;
    const SpaceIllustrations &m_illustrations;
    std::shared_ptr<const SpaceSceneRaster> m_raster;
    std::optional<SpaceSceneRasterKey> m_requestedKey; // the key last queued or rendered
    QTimer m_renderTimer;
};

} // namespace plenk
