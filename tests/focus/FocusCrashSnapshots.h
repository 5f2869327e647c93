#pragma once

#include "focus/FocusRecoverySnapshot.h"

// The two snapshots the crash child alternates between.
namespace focus_crash {

inline plenk::FocusRecoverySnapshot snapshot(double remaining)
{
    plenk::FocusRecoverySnapshot s;
    s.sessionID = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    s.generationID = QUuid::fromString(QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    s.phase = plenk::FocusRecoveryPhase::running;
    s.duration = 1500.0;
    s.remaining = remaining;
    s.savedAt = 787000000.0;
    s.continuousAtSave = 1000.0;
    s.bootID = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    return s;
}

inline plenk::FocusRecoverySnapshot snapshotA()
{
    return snapshot(1200.0);
}
// Longer than A, so a torn write could not pass for either.
inline plenk::FocusRecoverySnapshot snapshotB()
{
    return snapshot(617.123456789);
}

} // namespace focus_crash
