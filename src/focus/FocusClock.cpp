/*
 * Reads the time since boot, or a substitute counted from creation, and joins it with the wall
 * date and boot id into a sample. The constructor picks the reader once, so all readings of one
 * clock share an origin, and a failed reading shows as NaN.
 */
#include "focus/FocusClock.h"

#include "platform/Clocks.h"
#include "platform/StrictJson.h"

#include <cmath>
#include <limits>

namespace plenk {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

SystemFocusClock::Sources SystemFocusClock::systemSources()
{
    // The fallback counts awake time only; it is used solely when CLOCK_BOOTTIME is missing.
    return {&platform::bootTimeSeconds, &platform::monotonicSeconds, &platform::bootSessionId};
}

SystemFocusClock::SystemFocusClock(Sources sources)
    : m_sources(std::move(sources))
{
    const auto primary = m_sources.bootTime ? m_sources.bootTime() : std::nullopt;
    if (primary && std::isfinite(*primary)) {
        if (m_sources.bootId) {
            if (const auto text = m_sources.bootId())
                m_bootID = canonicalBootID(*text);
        }
        return;
    }
    m_usesFallback = true;
    const auto origin = m_sources.fallback ? m_sources.fallback() : std::nullopt;
    // An unreadable origin is kept as NaN, which makes every later difference NaN too.
    m_fallbackOrigin = origin.value_or(notANumber);
}

double SystemFocusClock::readContinuous() const
{
    // The constructor has already called bootTime with success, so it is not empty here. If it
    // fails later, the result is NaN and not a fallback reading, which would have another origin.
    if (!m_usesFallback)
        return m_sources.bootTime().value_or(notANumber);
    if (!m_sources.fallback)
        return notANumber;
    const auto now = m_sources.fallback();
    // With an origin of 500 and a reading of 530, this gives 30.
    return now ? *now - m_fallbackOrigin : notANumber;
}

FocusClockSample SystemFocusClock::sample() const
{
    return sampleFocusClock(*this);
}

FocusClockSample sampleFocusClock(const FocusClockReading &clock)
{
    FocusClockSample sample;
    sample.wallDate = platform::unixToReference(platform::realTimeSeconds());
    sample.continuousSeconds = clock.readContinuous();
    sample.bootID = clock.bootID();
    return sample;
}

std::optional<QString> canonicalBootID(QStringView text)
{
    const auto uuid = platform::parseUuid(text);
    if (!uuid)
        return std::nullopt;
    return platform::uuidText(*uuid);
}

} // namespace plenk
