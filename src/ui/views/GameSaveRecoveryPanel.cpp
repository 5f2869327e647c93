/*
 * Shows a message about a saved game and, after a confirmation, runs the owner's callback. A click
 * on the button opens a window-modal dialog; its finished signal queues the callback, which may
 * remove the panel itself. follow() is the owner's side: it creates, replaces or removes the panel
 * as the message changes.
 */
#include "ui/views/GameSaveRecoveryPanel.h"

#include <QBoxLayout>

#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace plenk {

GameSaveRecoveryPanel::GameSaveRecoveryPanel(
    const QString &message, const QString &identifier, std::function<void()> startFresh, QWidget *parent)
    : RetroPanel(
        QStringLiteral("Your saved game is safe here"), QStringLiteral("externaldrive.badge.exclamationmark"), parent)
    , m_message(message)
    , m_identifier(identifier)
    , m_startFresh(std::move(startFresh))
    , m_startFreshButton(new RetroButton(QStringLiteral("Keep a copy and start fresh…"), true, this))
{
    setObjectName(identifier + QStringLiteral(".recovery"));

    auto *messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(identifier + QStringLiteral(".recovery.message"));
    // Plain text keeps any markup characters in the message visible as typed.
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    ui::bindFont(messageLabel, PlenkTheme::FunctionalText::body);
    ui::bindTextColor(messageLabel, PaletteRole::ink);

    auto *hint
        = new QLabel(QStringLiteral("You can leave it here for later, or keep a copy and begin a new game."), this);
    hint->setWordWrap(true);
    ui::bindFont(hint, PlenkTheme::FunctionalText::callout);
    ui::bindTextColor(hint, PaletteRole::ink);

    m_startFreshButton->setObjectName(identifier + QStringLiteral(".recovery.startFresh"));

    addContent(messageLabel);
    addContent(hint);
    contentLayout()->addWidget(m_startFreshButton, 0, Qt::AlignLeft);

    connect(m_startFreshButton, &QPushButton::clicked, this, &GameSaveRecoveryPanel::showConfirmation);
}

void GameSaveRecoveryPanel::showConfirmation()
{
    // The pointer is set while a dialog is open, so a second request cannot stack another one.
    if (m_confirmation)
        return;
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(m_identifier + QStringLiteral(".recovery.dialog"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Start a fresh game?"));
    dialog->setText(QStringLiteral("Start a fresh game?"));
    dialog->setInformativeText(QStringLiteral("Plenk will keep a separate local copy of the saved data before saving a "
                                              "new game. The old game can’t be played in this version."));
    dialog->setIcon(QMessageBox::Question);
    QPushButton *confirm = dialog->addButton(QStringLiteral("Keep a copy and start fresh"), QMessageBox::AcceptRole);
    confirm->setObjectName(m_identifier + QStringLiteral(".recovery.confirm"));
    QPushButton *cancel = dialog->addButton(QStringLiteral("Leave my saved game here"), QMessageBox::RejectRole);
    cancel->setObjectName(m_identifier + QStringLiteral(".recovery.cancel"));
    dialog->setEscapeButton(cancel);
    dialog->setDefaultButton(cancel); // Return should not throw the old game away
    m_confirmation = dialog;

    // finished arrives however the dialog closes, so the clicked button decides, and Escape counts
    // as the cancel button. The pointer is cleared by hand because deleteLater() only takes effect
    // later. The queued call is tied to this panel and is dropped if the panel is destroyed before
    // it runs.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm] {
        const bool confirmed = dialog->clickedButton() == confirm;
        m_confirmation = nullptr;
        dialog->deleteLater();
        if (!confirmed)
            return;
        // Run after the dialog has unwound: the owner usually replaces this panel (and so
        // deletes the dialog's parent) from inside startFresh.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A copy: the owner may delete this panel, and with it m_startFresh, while it runs.
                const std::function<void()> startFresh = m_startFresh;
                if (startFresh)
                    startFresh();
            },
            Qt::QueuedConnection);
    });
    dialog->open();
}

void GameSaveRecoveryPanel::follow(QPointer<GameSaveRecoveryPanel> &panel, const std::optional<QString> &message,
    QBoxLayout *page, int index, const QString &identifier, const std::function<void()> &startFresh, QWidget *owner)
{
    // Only the text is compared: the same message with another identifier or callback keeps the
    // existing panel.
    if (panel && message && panel->message() == *message)
        return;
    if (panel) {
        // The old panel stays in the page until its deferred deletion, so it is hidden to take no
        // room, and the caller's pointer is cleared by hand to read as null right away.
        panel->hide();
        panel->deleteLater();
        panel = nullptr;
    }
    if (!message)
        return;
    panel = new GameSaveRecoveryPanel(*message, identifier, startFresh, owner);
    // A replaced panel may still be in the page here; inserting at the same index puts the new one
    // ahead of it.
    page->insertWidget(index, panel);
}

} // namespace plenk
