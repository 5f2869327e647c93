/*
 * Turns a mascot pose into sprite frames that can be drawn. The catalog names the frames of a
 * pose, MascotSprites loads the images behind those names and remembers hits and misses alike, and
 * resolvedMascotFrames tries poses until one has all its images. The raw values tie these
 * together, as they form the asset names and feed the hash of a pose.
 */
#include "space/Mascot.h"

#include <algorithm>

namespace plenk {

namespace {

// Both lists are indexed by enum value and must follow the order of the enumerators. The words
// also go into asset names such as plenk-left-happy-00, so a changed word looks for another file.
constexpr std::array<const char16_t *, 4> directionNames {u"front", u"left", u"right", u"back"};
constexpr std::array<const char16_t *, 7> expressionNames {
    u"neutral", u"happy", u"thinking", u"confused", u"sleepy", u"excited", u"annoyed"};

MascotSpriteCatalog makeSharedCatalog()
{
    MascotSpriteCatalog catalog;
    for (MascotDirection direction : allMascotDirections) {
        for (MascotExpression expression : allMascotExpressions) {
            const QString name = QStringLiteral("plenk-") + rawValue(direction) + QLatin1Char('-')
                + rawValue(expression) + QStringLiteral("-00");
            catalog.clips.insert({direction, expression}, {MascotFrame {name, 2.8}});
        }
    }
    return catalog;
}

} // namespace

QString rawValue(MascotDirection direction)
{
    return QString::fromUtf16(directionNames.at(static_cast<size_t>(direction)));
}

QString rawValue(MascotExpression expression)
{
    return QString::fromUtf16(expressionNames.at(static_cast<size_t>(expression)));
}

std::optional<MascotDirection> mascotDirectionFromRawValue(QStringView raw)
{
    // Compares with what rawValue() writes, so the two directions of the conversion cannot drift
    // apart. Case counts: "Left" finds nothing.
    for (MascotDirection direction : allMascotDirections) {
        if (raw == rawValue(direction))
            return direction;
    }
    return std::nullopt;
}

std::optional<MascotExpression> mascotExpressionFromRawValue(QStringView raw)
{
    for (MascotExpression expression : allMascotExpressions) {
        if (raw == rawValue(expression))
            return expression;
    }
    return std::nullopt;
}

const MascotSpriteCatalog &MascotSpriteCatalog::shared()
{
    static const MascotSpriteCatalog catalog = makeSharedCatalog();
    return catalog;
}

const QStringList &mascotFallbackPixels()
{
    static const QStringList pixels {
        QStringLiteral("001111111100"),
        QStringLiteral("011000000110"),
        QStringLiteral("110000000011"),
        QStringLiteral("110110110011"),
        QStringLiteral("110110110011"),
        QStringLiteral("110000000011"),
        QStringLiteral("110100001011"),
        QStringLiteral("110011110011"),
        QStringLiteral("011000000110"),
        QStringLiteral("001111111100"),
        QStringLiteral("000011110000"),
        QStringLiteral("001111111100"),
    };
    return pixels;
}

MascotSprites::MascotSprites(platform::ResourceBundle bundle)
    : m_bundle(std::move(bundle))
{
}

MascotSprites &MascotSprites::shared()
{
    static MascotSprites sprites(platform::ResourceBundle::main());
    return sprites;
}

std::optional<QImage> MascotSprites::image(const QString &name) const
{
    {
        const QMutexLocker lock(&m_mutex);
        auto found = m_images.constFind(name);
        // The image is copied out while the lock is held, since an insert by another thread could
        // invalidate the iterator.
        if (found != m_images.constEnd())
            return *found;
    }
    // Decoded unlocked: two threads asking for one new name at once both decode it, alike.
    std::optional<QImage> loaded;
    if (auto path = m_bundle.url(name, QStringLiteral("png"), QStringLiteral("Sprites"))) {
        QImage image = platform::readPngResource(*path);
        if (!image.isNull())
            loaded = std::move(image);
    }
    const QMutexLocker lock(&m_mutex);
    // A failed load is stored as well, as an empty optional, so a missing sprite does not cost a
    // file lookup on each repaint.
    m_images.insert(name, loaded);
    return loaded;
}

std::vector<MascotFrame> resolvedMascotFrames(
    MascotPose pose, const MascotSpriteCatalog &catalog, const MascotSprites &sprites)
{
    const std::array<MascotPose, 3> candidates {pose, MascotPose {pose.direction, MascotExpression::neutral},
        MascotPose {MascotDirection::front, MascotExpression::neutral}};
    for (const MascotPose &candidate : candidates) {
        auto clip = catalog.clips.constFind(candidate);
        // The empty check matters: all_of is true for an empty range, so an empty clip would
        // otherwise pass as complete and end the search.
        if (clip == catalog.clips.constEnd() || clip->empty())
            continue;
        // One missing image rules out the whole clip. The check loads the images, so the first
        // call for a pose may read and decode files.
        const bool complete = std::ranges::all_of(
            *clip, [&sprites](const MascotFrame &frame) { return sprites.exists(frame.assetName); });
        if (complete)
            return *clip;
    }
    return {};
}

bool mascotBlinkAllowed(
    bool animated, const std::vector<MascotFrame> &frames, const QString &currentAsset, const MascotSprites &sprites)
{
    // The file check comes last, as it may have to decode an image the first time.
    return animated && frames.size() == 1 && currentAsset == mascotFrontNeutralAsset
        && sprites.exists(mascotBlinkClosedAsset);
}

} // namespace plenk
