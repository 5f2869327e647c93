#pragma once

#include "ui/views/RetroPanel.h"

#include <QPointer>

class QBoxLayout;

#include <functional>
#include <optional>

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

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool showsConfirmation() const { return !m_confirmation.isNull(); }
    // The open confirmation dialog, if any.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }

    // Keeps a game's page in step with its session's recovery message: a panel at `index` of
    // `page` while there is a message (a new message replaces the panel), none without. A panel
    // that goes is deleted later, not now: a successful start fresh runs inside its own queued call.
    static void follow(QPointer<GameSaveRecoveryPanel> &panel, const std::optional<QString> &message, QBoxLayout *page,
        int index, const QString &identifier, const std::function<void()> &startFresh, QWidget *owner);

private:
    void showConfirmation();

    QString m_message;
    QString m_identifier;
    std::function<void()> m_startFresh;
    RetroButton *m_startFreshButton;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace plenk
