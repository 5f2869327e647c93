#pragma once

#include "FocusSnapshotFixture.h"

// The two snapshots the crash child alternates between.
namespace focus_crash {

inline plenk::FocusRecoverySnapshot snapshot(double remaining)
{
    return focus_fixture::snapshot(plenk::FocusRecoveryPhase::running, 1500.0, remaining, 1000.0);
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
