#pragma once

#include "platform/ResourceBundle.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace plenk {

enum class MascotDirection { front, left, right, back };
enum class MascotExpression { neutral, happy, thinking, confused, sleepy, excited, annoyed };

inline constexpr std::array<MascotDirection, 4> allMascotDirections {
    MascotDirection::front, MascotDirection::left, MascotDirection::right, MascotDirection::back};
inline constexpr std::array<MascotExpression, 7> allMascotExpressions {MascotExpression::neutral,
    MascotExpression::happy, MascotExpression::thinking, MascotExpression::confused, MascotExpression::sleepy,
    MascotExpression::excited, MascotExpression::annoyed};

[[nodiscard]] QString rawValue(MascotDirection direction);
[[nodiscard]] QString rawValue(MascotExpression expression);
[[nodiscard]] std::optional<MascotDirection> mascotDirectionFromRawValue(QStringView raw);
[[nodiscard]] std::optional<MascotExpression> mascotExpressionFromRawValue(QStringView raw);

struct MascotPose {
    MascotDirection direction = MascotDirection::front;
    MascotExpression expression = MascotExpression::neutral;
    friend bool operator==(const MascotPose &, const MascotPose &) = default;
};

inline size_t qHash(const MascotPose &pose, size_t seed = 0)
{
    return qHashMulti(seed, rawValue(pose.direction), rawValue(pose.expression));
}

struct MascotFrame {
    QString assetName;
    double duration = 0;
    friend bool operator==(const MascotFrame &, const MascotFrame &) = default;
};

// Which frames each pose plays.
struct MascotSpriteCatalog {
    QHash<MascotPose, std::vector<MascotFrame>> clips;

    // Every pose as one frame "plenk-<direction>-<expression>-00" of 2.8 s; built once.
    [[nodiscard]] static const MascotSpriteCatalog &shared();
};

inline const QString mascotFrontNeutralAsset = QStringLiteral("plenk-front-neutral-00");
inline const QString mascotBlinkClosedAsset = QStringLiteral("plenk-front-neutral-blink-closed");

// The two eye rectangles in unit coordinates of a sprite: where the closed-eyes image shows.
inline constexpr std::array<QRectF, 2> mascotEyeRegions {
    QRectF(0.354, 0.279, 0.104, 0.144), QRectF(0.536, 0.279, 0.104, 0.144)};

// The 12 x 12 face drawn when no sprite image is available.
[[nodiscard]] const QStringList &mascotFallbackPixels();

// The sprite images, looked up by name as "Sprites/<name>.png" in a resource bundle. Each name
// is read once; a missing or unreadable file counts as no image.
class MascotSprites {
public:
    explicit MascotSprites(platform::ResourceBundle bundle);
    MascotSprites(const MascotSprites &) = delete;
    MascotSprites &operator=(const MascotSprites &) = delete;

    // The process's sprites, from ResourceBundle::main(). Any thread may read them, so that the
    // first ones can be decoded while the window is being built.
    [[nodiscard]] static MascotSprites &shared();

    [[nodiscard]] std::optional<QImage> image(const QString &name) const;
    [[nodiscard]] bool exists(const QString &name) const { return image(name).has_value(); }

private:
    platform::ResourceBundle m_bundle;
    mutable QMutex m_mutex;
    mutable QHash<QString, std::optional<QImage>> m_images;
};

// The frames shown for `pose`: its own clip, else the direction's neutral one, else front
// neutral, whichever first has frames whose images all exist; none when nothing qualifies.
[[nodiscard]] std::vector<MascotFrame> resolvedMascotFrames(
    MascotPose pose, const MascotSpriteCatalog &catalog, const MascotSprites &sprites);

// Only the front-facing neutral sprite blinks, only while animated and only when the
// closed-eyes image exists.
[[nodiscard]] bool mascotBlinkAllowed(
    bool animated, const std::vector<MascotFrame> &frames, const QString &currentAsset, const MascotSprites &sprites);

} // namespace plenk
