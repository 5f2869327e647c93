/*
 * Plans how to get from the tracks now sounding to a new mix, and computes the gains used along
 * the way. planAmbientTransition() normalises the target, then alternates between starting missing
 * tracks in free slots and dropping an unwanted track when there are none. Its result is an
 * ordered list of phases, each assuming that the one before has finished, stops included.
 */
#include "sound/AmbientTransitionPlanner.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plenk {

namespace {

constexpr int maximumSounding = 3;

// A missing level counts as 0; so does NaN, which would otherwise break the strict order.
double levelOrZero(const AmbientLevels &levels, AmbientTrack track)
{
    const auto found = levels.find(track);
    if (found == levels.end() || std::isnan(found->second))
        return 0.0;
    return found->second;
}

// Infinity gives 0 here, whereas AmbientMix::normalizedLevel() turns positive infinity into 1.
double clampedGain(double level)
{
    if (!std::isfinite(level) || level < 0.0)
        return 0.0;
    return std::min(level, 1.0);
}

} // namespace

AmbientLevels normalizeAmbientTarget(const AmbientLevels &levels)
{
    AmbientLevels kept;
    for (const auto &[track, level] : levels) {
        // Counts only kept tracks, so silent ones do not use up a place.
        if (int(kept.size()) == maximumSounding)
            break;
        if (std::isfinite(level) && level > 0.0)
            kept[track] = std::min(level, 1.0);
    }
    return kept;
}

bool compareLayersLoudestFirst(AmbientTrack a, AmbientTrack b, const AmbientLevels &levels)
{
    const double levelA = levelOrZero(levels, a);
    const double levelB = levelOrZero(levels, b);
    if (levelA != levelB)
        return levelA > levelB;
    return a < b;
}

AmbientLevels normalizeAmbientGains(const AmbientLevels &gains)
{
    AmbientLevels clamped;
    double sum = 0.0;
    for (const auto &[track, level] : gains) {
        const double gain = clampedGain(level);
        clamped[track] = gain;
        sum += gain;
    }
    // Four tracks at 1 add up to 4, so the divisor is 4/3 and each ends at 0.75. The floor of 1
    // keeps a quiet mix from being raised.
    const double divisor = std::max(1.0, sum / 3.0);
    for (auto &entry : clamped)
        entry.second /= divisor;
    return clamped;
}

AmbientLevels crossfadeGains(const AmbientLevels &from, const AmbientLevels &to, double progress)
{
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // Eases in and out: progress 0.25 gives 0.15625, so a fade from 0.8 to 0.4 stands at 0.7375 by
    // then.
    const double s = p * p * (3.0 - 2.0 * p);
    AmbientLevels result;
    for (const AmbientTrack track : allAmbientTracks) {
        const auto inFrom = from.find(track);
        const auto inTo = to.find(track);
        const double a = inFrom == from.end() ? 0.0 : inFrom->second;
        const double b = inTo == to.end() ? 0.0 : inTo->second;
        result[track] = (1.0 - s) * a + s * b;
    }
    return result;
}

std::vector<AmbientTransitionPhase> planAmbientTransition(
    const AmbientTrackSet &playing, const AmbientLevels &currentGains, const AmbientLevels &target)
{
    const AmbientLevels wanted = normalizeAmbientTarget(target);

    AmbientLevels current;
    for (const AmbientTrack track : playing) {
        const auto found = currentGains.find(track);
        current[track] = found == currentGains.end() ? 0.0 : clampedGain(found->second);
    }

    std::vector<AmbientTrack> missing;
    for (const auto &entry : wanted) {
        if (!playing.contains(entry.first))
            missing.push_back(entry.first);
    }
    // Loudest first, so that when slots are scarce the most audible new tracks start earliest.
    std::ranges::sort(
        missing, [&wanted](AmbientTrack a, AmbientTrack b) { return compareLayersLoudestFirst(a, b, wanted); });

    AmbientTrackSet active = playing;
    std::vector<AmbientTransitionPhase> phases;

    // Example: rain 0.5, waves 0.3 and fire 0.4 are playing; rain 0.5, keyboard 0.6 and vinyl 0.2
    // are wanted. The phases drop waves, start keyboard, drop fire, start vinyl. Each round starts
    // or drops at least one track, so the loop ends.
    while (!missing.empty()) {
        AmbientLevels levels = current;
        // Tracks that stay move to their wanted level at once; unwanted ones hold their current
        // level until dropped.
        for (const AmbientTrack track : active) {
            if (const auto found = wanted.find(track); found != wanted.end())
                levels[track] = found->second;
        }
        const int activeCount = int(active.size());
        const int freeSlots = activeCount <= maximumSounding - 1 ? maximumSounding - activeCount : 0;

        AmbientTransitionPhase phase;
        if (freeSlots > 0) {
            const auto take = std::min<std::ptrdiff_t>(freeSlots, std::ssize(missing));
            phase.tracksToStart.assign(missing.begin(), missing.begin() + take);
            missing.erase(missing.begin(), missing.begin() + take);
            for (const AmbientTrack track : phase.tracksToStart) {
                levels[track] = wanted.at(track);
                active.insert(track);
            }
        } else {
            std::optional<AmbientTrack> dropped;
            for (const AmbientTrack track : active) { // case order
                if (wanted.contains(track))
                    continue;
                // The quietest unwanted track goes first, and the strict comparison leaves ties to
                // the earlier case.
                if (!dropped || levelOrZero(current, track) < levelOrZero(current, *dropped))
                    dropped = track;
            }
            // The target has at most three tracks, so a full set with one still missing includes
            // an unwanted track; this exit only guards against looping forever.
            if (!dropped)
                break;
            levels.erase(*dropped);
            phase.tracksToStopAfterFade.insert(*dropped);
            active.erase(*dropped);
        }
        phase.targetGains = levels;
        phases.push_back(phase);

        // The next round starts from the levels this phase ends at.
        current.clear();
        for (const auto &[track, level] : levels) {
            if (active.contains(track))
                current[track] = level;
        }
    }

    AmbientTrackSet stop;
    for (const AmbientTrack track : active) {
        if (!wanted.contains(track))
            stop.insert(track);
    }
    // Covers leftover unwanted tracks and plain level changes; skipped when the last phase already
    // reached the target.
    if (!(current == wanted && stop.empty()))
        phases.push_back({{}, wanted, stop});
    return phases;
}

} // namespace plenk
