/*
 * Keeps a Space's ambient mix as an ordered list of enabled tracks beside a separate map of
 * levels, and converts it to stored CBOR and back. The constructor and setLevel() both pass levels
 * through normalizedLevel(), so readers need no range checks of their own. The constructor and
 * setEnabled() test for repeats and for the limit before they append, which keeps the list valid.
 */
#include "sound/AmbientMix.h"

#include <QCborArray>

#include <algorithm>
#include <cmath>

namespace plenk {

namespace {

// Both keys belong to the stored format: renaming this one makes mixes already saved unreadable to
// fromStoredForm(), and renaming the other loses their levels.
const QString enabledKey = QStringLiteral("enabled");
const QString volumesKey = QStringLiteral("volumes");

// CBOR keeps integers and doubles apart, so a level stored as a plain 1 has to count as well as
// 0.7.
bool isNumber(const QCborValue &value)
{
    return value.isInteger() || value.isDouble();
}

} // namespace

AmbientMix::AmbientMix(const std::vector<AmbientTrack> &enabledTracks, const AmbientLevels &volumes)
{
    // The limit counts tracks kept, not tracks read: rain, rain, waves, fire, vinyl gives rain,
    // waves, fire.
    for (const AmbientTrack track : enabledTracks) {
        if (int(m_enabledTracks.size()) == maximumLayers)
            break;
        if (std::ranges::find(m_enabledTracks, track) == m_enabledTracks.end())
            m_enabledTracks.push_back(track);
    }
    for (const auto &[track, level] : volumes)
        m_volumes[track] = normalizedLevel(level);
}

AmbientMix AmbientMix::defaultMix(SpacePreset space)
{
    return AmbientMix({defaultAmbientTrack(space)}, {});
}

double AmbientMix::normalizedLevel(double level)
{
    // Tested first because every comparison with NaN is false, so it would otherwise reach the
    // last return unchanged.
    if (std::isnan(level))
        return defaultLevel;
    if (level <= 0.0)
        return 0.0;
    if (level > 1.0)
        return 1.0;
    return level;
}

bool AmbientMix::isEnabled(AmbientTrack track) const
{
    return std::ranges::find(m_enabledTracks, track) != m_enabledTracks.end();
}

double AmbientMix::level(AmbientTrack track) const
{
    const auto found = m_volumes.find(track);
    return found == m_volumes.end() ? defaultLevel : found->second;
}

std::vector<AmbientLayer> AmbientMix::layers() const
{
    std::vector<AmbientLayer> result;
    result.reserve(m_enabledTracks.size());
    for (const AmbientTrack track : m_enabledTracks)
        result.push_back({track, level(track)});
    return result;
}

AmbientLevels AmbientMix::gains() const
{
    AmbientLevels result;
    for (const AmbientTrack track : m_enabledTracks)
        result[track] = level(track);
    return result;
}

bool AmbientMix::setEnabled(AmbientTrack track, bool enabled)
{
    if (!enabled) {
        // The stored level stays, but the place in the order does not: a track switched on again
        // goes to the end.
        std::erase(m_enabledTracks, track);
        return true;
    }
    // Comes before the limit, so enabling a track that is already on succeeds in a full mix.
    if (isEnabled(track))
        return true;
    if (int(m_enabledTracks.size()) >= maximumLayers)
        return false;
    m_enabledTracks.push_back(track);
    return true;
}

void AmbientMix::setLevel(AmbientTrack track, double level)
{
    m_volumes[track] = normalizedLevel(level);
}

QCborMap AmbientMix::storedForm() const
{
    QCborArray enabled;
    for (const AmbientTrack track : m_enabledTracks)
        enabled.append(rawValue(track));
    QCborMap volumes;
    // A track without a stored level is left out and reads as defaultLevel again after loading.
    for (const auto &[track, level] : m_volumes)
        volumes.insert(rawValue(track), level);
    QCborMap form;
    form.insert(enabledKey, enabled);
    form.insert(volumesKey, volumes);
    return form;
}

std::optional<AmbientMix> AmbientMix::fromStoredForm(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap form = value.toMap();
    if (form.isEmpty())
        return std::nullopt;
    for (auto it = form.cbegin(); it != form.cend(); ++it) {
        if (!it.key().isString())
            return std::nullopt;
    }

    const QCborValue enabledValue = form.value(enabledKey);
    if (!enabledValue.isArray())
        return std::nullopt;
    std::vector<AmbientTrack> tracks;
    for (const QCborValue &name : enabledValue.toArray()) {
        if (!name.isString())
            return std::nullopt;
        if (const auto track = ambientTrackFromRawValue(name.toString()))
            tracks.push_back(*track);
    }

    AmbientLevels levels;
    // Missing or malformed volumes do not reject the mix; its tracks then play at defaultLevel.
    const QCborValue volumesValue = form.value(volumesKey);
    if (volumesValue.isMap()) {
        const QCborMap volumes = volumesValue.toMap();
        bool allNumbers = true;
        // Checks the whole map before taking any level: rain at 0.4 beside waves at "loud" leaves
        // rain at 0.7 too.
        for (auto it = volumes.cbegin(); it != volumes.cend() && allNumbers; ++it)
            allNumbers = it.key().isString() && isNumber(it.value());
        if (allNumbers) {
            for (auto it = volumes.cbegin(); it != volumes.cend(); ++it) {
                if (const auto track = ambientTrackFromRawValue(it.key().toString()))
                    levels[*track] = it.value().toDouble();
            }
        }
    }
    return AmbientMix(tracks, levels);
}

} // namespace plenk
