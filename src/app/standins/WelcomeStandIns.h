#pragma once

#include "app/standins/StandInCallLog.h"
#include <QString>
#include <QtGlobal>

#include <optional>

namespace plenk {

// The drafts keeper of the deferred services: asked before navigation leaves a module and before
// the main window closes or Plenk quits.
class LocalDraftsStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(LocalDraftsStandIn)
public:
    LocalDraftsStandIn() = default;
    ~LocalDraftsStandIn() = default;

    // True when nothing unsaved remains (it was written, or there was nothing).
    bool prepareToClose()
    {
        record(QStringLiteral("drafts.prepareToClose"));
        if (m_allowsClosing)
            m_hasUnsavedChanges = false;
        return m_allowsClosing;
    }
    // The reason the last write failed; none: no message.
    [[nodiscard]] std::optional<QString> errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    [[nodiscard]] bool isAvailable() const { return m_isAvailable; }

    // Stands for an unsaved draft that could not be committed.
    void setAllowsClosing(bool allows) { m_allowsClosing = allows; }
    void setErrorMessage(std::optional<QString> message) { m_errorMessage = std::move(message); }
    void setHasUnsavedChanges(bool unsaved) { m_hasUnsavedChanges = unsaved; }
    void setAvailable(bool available) { m_isAvailable = available; }

private:
    bool m_allowsClosing = true;
    bool m_hasUnsavedChanges = false;
    bool m_isAvailable = true;
    std::optional<QString> m_errorMessage;
};

} // namespace plenk
