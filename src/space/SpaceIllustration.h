#pragma once

#include "platform/ResourceBundle.h"
#include "space/SpacePreset.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <mutex>
#include <optional>

class QPainter;

namespace plenk {

// Reduces an illustration to the coarse pixel look of the scenes: at most 640 pixels wide, each
// channel one of 0, 64, 128, 191, 255 after an ordered dither, fully opaque. Empty when no
// target image can be had.
[[nodiscard]] std::optional<QImage> quantizeIllustration(const QImage &source);

// The placement of an illustration in a container: scaled to fill it, centred horizontally,
// bottom edges aligned; whatever overflows is cut at the top and the sides.
struct SpaceIllustrationLayout {
    QSizeF containerSize;
    QSizeF drawnSize;
    QPointF origin;

    [[nodiscard]] static SpaceIllustrationLayout make(QSizeF sourceSize, QSizeF containerSize);
    // A unit point of the illustration in container coordinates.
    [[nodiscard]] QPointF map(QPointF unit) const
    {
        return {origin.x() + unit.x() * drawnSize.width(), origin.y() + unit.y() * drawnSize.height()};
    }
    [[nodiscard]] QRectF map(const QRectF &unit) const { return {map(unit.topLeft()), map(unit.bottomRight())}; }
};

// The four Spaces' illustrations from a resource bundle ("Illustrations/<name>.png"). Each
// Space's size and display image are made once, on first use, even when first asked
// for from two threads at once; a missing or unreadable file stays missing.
class SpaceIllustrations {
public:
    explicit SpaceIllustrations(platform::ResourceBundle bundle);
    SpaceIllustrations(const SpaceIllustrations &) = delete;
    SpaceIllustrations &operator=(const SpaceIllustrations &) = delete;

    // The process's illustrations, from ResourceBundle::main().
    [[nodiscard]] static SpaceIllustrations &shared();

    // The decoded file is not kept once quantised: only the display image is ever drawn.
    struct Entry {
        QSizeF sourceSize; // empty when there is no source
        QImage display; // the quantised image, or the source when quantising failed
        [[nodiscard]] bool exists() const { return !display.isNull(); }
    };
    [[nodiscard]] const Entry &entry(SpacePreset space) const;
    [[nodiscard]] bool exists(SpacePreset space) const { return entry(space).exists(); }
    // Needs only the file's size, read from its header: placing things on the picture before it
    // is first drawn decodes nothing.
    [[nodiscard]] std::optional<SpaceIllustrationLayout> layout(SpacePreset space, QSizeF container) const;

private:
    [[nodiscard]] std::optional<QString> path(SpacePreset space) const;
    [[nodiscard]] QSizeF sourceSize(SpacePreset space) const;

    platform::ResourceBundle m_bundle;
    mutable std::array<std::once_flag, 4> m_once;
    mutable std::array<Entry, 4> m_entries;
    mutable std::array<std::once_flag, 4> m_sizeOnce;
    mutable std::array<QSizeF, 4> m_sizes;
};

// The illustration placed by `layout` with its CRT overlay, pixels shown without smoothing.
void drawIllustratedArtwork(QPainter &painter, const QImage &display, QSizeF originalSize, QSizeF size);

// The CRT screen effect over an illustration whose pixels are `pixelPitch` points apart (at
// least 0.5): scan lines, phosphor stripes (multiplied), a warm vignette and a rounded frame.
void drawSpaceCRTOverlay(QPainter &painter, QSizeF size, double pixelPitch);

// The moving atmosphere above a backdrop at `elapsed` seconds: steam, rain, motes or shimmer,
// anchored on the illustration when `layout` is given and on the whole view otherwise. Draws
// nothing with reduced transparency.
void drawSpaceAtmosphere(QPainter &painter, SpacePreset space, QSizeF size, double elapsed, bool reducedTransparency,
    const std::optional<SpaceIllustrationLayout> &layout);

} // namespace plenk
