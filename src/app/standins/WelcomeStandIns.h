#pragma once

#include "app/standins/StandInCallLog.h"
#include <QtGlobal>

namespace plenk {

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
