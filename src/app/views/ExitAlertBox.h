#pragma once

#include "app/ExitAlertPresenter.h"

#include <QPointer>
#include <QWidget>

namespace plenk {

// The exit confirmation's alerts as modal message boxes over `parent` (or alone when it is gone).
class MessageBoxExitAlertPresenter final : public ExitAlertPresenter {
public:
    explicit MessageBoxExitAlertPresenter(QWidget *parent = nullptr);

    void showBusy(const ExitAlert &alert) override;
    [[nodiscard]] UnsavedChoice showUnsaved(const ExitAlert &alert) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace plenk
