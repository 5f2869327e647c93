#pragma once

#include "app/standins/StandInCallLog.h"
#include "space/SpacePreset.h"

#include <QtGlobal>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// Stand-ins for the welcome's state until the settings subsystem lands.

class WelcomeStateStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(WelcomeStateStandIn)
public:
    WelcomeStateStandIn(bool hasCompleted, platform::UserDefaults &defaults)
        : m_hasCompleted(hasCompleted)
        , m_defaults(defaults)
    {
    }
    ~WelcomeStateStandIn() = default;

    [[nodiscard]] bool hasCompleted() const { return m_hasCompleted; }
    // Stores true under "plenk.welcome.completed.v1".
    void markCompleted();

private:
    bool m_hasCompleted;
    platform::UserDefaults &m_defaults;
};

// The drafts keeper of the deferred services: asked before navigation leaves a module.
class LocalDraftsStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(LocalDraftsStandIn)
public:
    LocalDraftsStandIn() = default;
    ~LocalDraftsStandIn() = default;

    // True when nothing unsaved remains.
    bool prepareToClose()
    {
        record(QStringLiteral("drafts.prepareToClose"));
        return m_allowsClosing;
    }
    // Stands for an unsaved draft that could not be committed.
    void setAllowsClosing(bool allows) { m_allowsClosing = allows; }

private:
    bool m_allowsClosing = true;
};

} // namespace plenk
