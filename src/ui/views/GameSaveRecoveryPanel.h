#pragma once

#include "ui/views/RetroPanel.h"

#include <QPointer>

#include <functional>

#include <QMessageBox>

namespace plenk {

class RetroButton;

// Shown in place of a game whose saved session cannot be opened: the save stays where it is,
// and "Keep a copy and start fresh…" asks for confirmation before running the owner's
// `startFresh`. Identifiers start with `identifier` + ".recovery".
class GameSaveRecoveryPanel final : public RetroPanel {
    Q_OBJECT
public:
    GameSaveRecoveryPanel(
        const QString &message, const QString &identifier, std::function<void()> startFresh, QWidget *parent = nullptr);

    [[nodiscard]] bool showsConfirmation() const { return !m_confirmation.isNull(); }
    // The open confirmation dialog, if any.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }

private:
    void showConfirmation();

    QString m_identifier;
    std::function<void()> m_startFresh;
    RetroButton *m_startFreshButton;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace plenk
