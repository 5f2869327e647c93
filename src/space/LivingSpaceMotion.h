#pragma once

#include "space/LivingSpaceClock.h"
#include "space/Mascot.h"
#include "space/SpacePreset.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace plenk {

struct SpaceIllustrationLayout;

// Each Space's mascot path: four stops across the scene, visited in order and back to the
// first, and the line on the illustration the mascot stands on.
struct LivingSpaceMotion {
    struct Stop {
        double x = 0.5; // fraction of the scene width
        MascotDirection directionToNext = MascotDirection::front;
        friend bool operator==(const Stop &, const Stop &) = default;
    };

    [[nodiscard]] static const std::array<Stop, 4> &stops(SpacePreset space);
    // Fraction of the illustration's drawn height, from its top edge.
    [[nodiscard]] static double floorFraction(SpacePreset space);
};

// The phase of the Focus session as the scene sees it: it picks the mascot's expression.
enum class LivingSpaceFocus { idle, running, paused, completed };

// The mascot at one moment.
struct LivingSpaceSample {
    QPointF position; // x a fraction of the scene width, y a fraction of its height
    MascotPose pose;
    bool isTraveling = false;
    double bobOffset = 0; // upward bounce in points

    friend bool operator==(const LivingSpaceSample &, const LivingSpaceSample &) = default;
};

// Where the mascot is `wandered` seconds into its walk: 10 s per stop, 4 resting and 6
// walking. Without wandering it faces front where the walk left it.
[[nodiscard]] LivingSpaceSample livingSpaceSample(
    SpacePreset space, double wandered, const LivingSpacePolicy &policy, LivingSpaceFocus focus);

// The picture's height for its width.
[[nodiscard]] double livingSpaceSceneHeight(double width, bool compact);

// Whether at least `threshold` of the frame's area lies inside the viewport; with no viewport,
// whether the frame has a positive finite size.
[[nodiscard]] bool meetsVisibilityThreshold(
    const QRectF &frame, const std::optional<QRectF> &viewport, double threshold = 0.15);

// The mascot's size in a layer W wide.
[[nodiscard]] double livingSpaceMascotSize(double layerWidth);

// The line the mascot stands on in a layer of `size`: on the illustration's floor, kept where
// the whole mascot stays inside the picture; 0.82 of the height without an illustration.
[[nodiscard]] double livingSpaceFloorLine(
    SpacePreset space, QSizeF size, const std::optional<SpaceIllustrationLayout> &layout);

struct LivingSpaceStatus {
    QString text;
    QString badge;
};

// The status sentence under the scene and its short badge; the first condition that holds wins.
[[nodiscard]] LivingSpaceStatus livingSpaceStatus(
    bool reduceMotion, bool isPaused, bool isFocusing, bool wanderingEnabled);

} // namespace plenk
