/*
 * Builds one fixed snapshot value, with the same two ids and the same wall time in each call, so
 * that a test varies just the phase, the times, the boot and the acknowledgement; the second
 * function passes its arguments on to the first and encodes the outcome.
 */
#pragma once

#include "focus/FocusRecoverySnapshot.h"

// The one sample snapshot the Focus tests build saved sessions from.
namespace focus_fixture {

inline const QString thisBoot = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
inline const QString otherBoot = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

inline plenk::FocusRecoverySnapshot snapshot(plenk::FocusRecoveryPhase phase, double duration, double remaining,
    double continuousAtSave = 50.0, std::optional<QString> bootID = thisBoot, bool acknowledged = true)
{
    plenk::FocusRecoverySnapshot s;
    s.sessionID = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    s.generationID = QUuid::fromString(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    s.phase = phase;
    s.duration = duration;
    s.remaining = remaining;
    s.savedAt = 786000000.0;
    s.continuousAtSave = continuousAtSave;
    s.bootID = std::move(bootID);
    s.completionAcknowledged = acknowledged;
    return s;
}

inline QByteArray snapshotBytes(plenk::FocusRecoveryPhase phase, double duration, double remaining,
    double continuousAtSave = 50.0, std::optional<QString> bootID = thisBoot, bool acknowledged = true)
{
    // value() throws when encoding fails, so a snapshot that cannot be encoded ends the test here
    // instead of passing on empty bytes.
    return snapshot(phase, duration, remaining, continuousAtSave, std::move(bootID), acknowledged).encode().value();
}

} // namespace focus_fixture
