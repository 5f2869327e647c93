/*
 * Works out where the mascot stands, how it looks and how large the scene is, as plain functions
 * of their arguments. livingSpaceSample folds the walked seconds into one lap of four stops, eases
 * between two neighbours and lets the policy and the focus phase choose the pose. The sizing
 * functions share the mascot's size and the floor fractions, so the standing line moves with the
 * layer.
 */
#include "space/LivingSpaceMotion.h"

#include "space/SpaceIllustration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plenk {

namespace {

using Stop = LivingSpaceMotion::Stop;
constexpr auto L = MascotDirection::left;
constexpr auto R = MascotDirection::right;

// Rows are picked by the numeric value of SpacePreset, so they must stay in its order. Each
// direction is written by hand and has to agree with the next x, the last stop leading back to the
// first: in the first row 0.62 to 0.50 is a walk to the left.
constexpr std::array<std::array<Stop, 4>, 4> allStops {{
    {{{0.50, R}, {0.77, L}, {0.27, R}, {0.62, L}}},
    {{{0.50, L}, {0.25, R}, {0.70, L}, {0.39, R}}},
    {{{0.50, R}, {0.69, L}, {0.34, R}, {0.58, L}}},
    {{{0.50, R}, {0.82, L}, {0.18, R}, {0.57, L}}},
}};

// Rest and walk must add up to this value, or the mascot would jump when the next stop takes over.
constexpr double secondsPerStop = 10;
constexpr double restSeconds = 4;
constexpr double walkSeconds = 6;
constexpr double floorY = 0.82;

MascotExpression expressionFor(LivingSpaceFocus focus)
{
    switch (focus) {
    case LivingSpaceFocus::idle:
        return MascotExpression::neutral;
    case LivingSpaceFocus::running:
        return MascotExpression::thinking;
    case LivingSpaceFocus::paused:
        return MascotExpression::sleepy;
    case LivingSpaceFocus::completed:
        return MascotExpression::happy;
    }
    return MascotExpression::neutral;
}

} // namespace

const std::array<Stop, 4> &LivingSpaceMotion::stops(SpacePreset space)
{
    return allStops.at(static_cast<size_t>(space));
}

double LivingSpaceMotion::floorFraction(SpacePreset space)
{
    return space == SpacePreset::stillwater ? 0.85 : 0.82;
}

LivingSpaceSample livingSpaceSample(
    SpacePreset space, double wandered, const LivingSpacePolicy &policy, LivingSpaceFocus focus)
{
    const double e = std::isfinite(wandered) && wandered > 0 ? wandered : 0;
    const auto &path = LivingSpaceMotion::stops(space);
    const auto n = static_cast<int>(path.size());
    // A lap lasts 40 s. After 47 s, w is 7, i is 0 and t is 7, so p is 0.5 and the eased s is 0.5
    // as well: in the first row, x is 0.50 + 0.5 * 0.27 = 0.635.
    const double w = std::fmod(e, secondsPerStop * n);
    const int i = std::min(n - 1, static_cast<int>(std::floor(w / secondsPerStop)));
    const Stop &from = path.at(static_cast<size_t>(i));
    const Stop &to = path.at(static_cast<size_t>((i + 1) % n));
    const double t = w - secondsPerStop * i;
    const double p = std::clamp((t - restSeconds) / walkSeconds, 0.0, 1.0);
    const double s = p * p * (3 - 2 * p);

    LivingSpaceSample sample;
    sample.position = QPointF(std::clamp(from.x + s * (to.x - from.x), 0.17, 0.83), floorY);
    sample.pose.expression = expressionFor(focus);
    // A greeting ends up in this branch, because isWandering() is false during one, so its happy
    // face replaces the one chosen by the focus phase.
    if (!policy.isWandering() || focus == LivingSpaceFocus::running) {
        sample.pose.direction = MascotDirection::front;
        if (policy.isGreeting)
            sample.pose.expression = MascotExpression::happy;
    } else if (t >= restSeconds) {
        sample.pose.direction = from.directionToNext;
        sample.isTraveling = true;
        // The second sine gives eight hops per walk, and the first fades them to nothing at both
        // ends, so the mascot starts and lands on the floor.
        sample.bobOffset = std::sin(std::numbers::pi * p) * std::abs(std::sin(8 * std::numbers::pi * p)) * 1.25;
    } else {
        sample.pose.direction = MascotDirection::front;
    }
    return sample;
}

double livingSpaceSceneHeight(double width, bool compact)
{
    const double w = std::isfinite(width) ? width : 900;
    // A width of 900 gives 339.6, which the full scene uses as it is and the compact one cuts to
    // 260.
    return compact ? std::min(std::max(w / 2.65, 240.0), 260.0) : std::min(std::max(w / 2.65, 320.0), 360.0);
}

bool meetsVisibilityThreshold(const QRectF &frame, const std::optional<QRectF> &viewport, double threshold)
{
    const double fw = frame.width();
    const double fh = frame.height();
    // Written as negated comparisons so that NaN is refused too.
    if (!(fw > 0) || !(fh > 0) || !std::isfinite(fw) || !std::isfinite(fh))
        return false;
    if (!viewport)
        return true;
    const QRectF inside = frame.intersected(*viewport);
    if (inside.isNull() || inside.isEmpty())
        return false;
    return (inside.width() * inside.height()) / (fw * fh) >= threshold;
}

double livingSpaceMascotSize(double layerWidth)
{
    return std::min(0.26 * layerWidth, 150.0);
}

double livingSpaceFloorLine(SpacePreset space, QSizeF size, const std::optional<SpaceIllustrationLayout> &layout)
{
    if (!layout)
        return floorY * size.height();
    const double m = livingSpaceMascotSize(size.width());
    const double raw = layout->origin.y() + layout->drawnSize.height() * LivingSpaceMotion::floorFraction(space);
    // Leaves 0.93 of the mascot's size plus 8 above the line. A 900 x 340 layer has a mascot of
    // 150 and a range of 147.5 to 321.5. In a very short layer half the height caps `low`, and
    // `high` is raised to `low` so the range cannot turn over.
    const double low = std::min(0.93 * m + 8, size.height() / 2);
    const double high = std::max(low, size.height() - 0.07 * m - 8);
    return std::min(std::max(raw, low), high);
}

LivingSpaceStatus livingSpaceStatus(bool reduceMotion, bool isPaused, bool isFocusing, bool wanderingEnabled)
{
    if (reduceMotion)
        return {QStringLiteral("A still little world. Your computer’s Reduce Motion setting is on."),
            QStringLiteral("Reduce Motion")};
    if (isPaused)
        return {QStringLiteral("Taking a little breather. Your sound mix carries on."), QStringLiteral("Paused")};
    if (isFocusing)
        return {QStringLiteral("Plenk has settled in while you focus."), QStringLiteral("Settled for Focus")};
    if (wanderingEnabled)
        return {QStringLiteral("A little life in your Space. Say hello whenever you like."), QStringLiteral("Moving")};
    return {
        QStringLiteral("Plenk is staying close. The world moves gently around you."), QStringLiteral("Wandering off")};
}

} // namespace plenk
