#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace plenk {

class WrappingButtonRow;
class FocusSession;
class RetroButton;
class RetroPanel;

// Turns the Focus session's recovery state into the user's decisions. While a saved session is
// offered, or the saved file blocks the session, it shows "Your saved session" with "Resume
// saved session" (offers only) and "Start fresh…", the latter behind a confirmation; otherwise,
// after a failed save, "Focus could not be saved" with "Try saving again"; otherwise nothing
// (and it takes no room). It holds no session state: every action asks the session.
class FocusRecoveryPanel final : public QWidget {
    Q_OBJECT
public:
    explicit FocusRecoveryPanel(FocusSession &session, QWidget *parent = nullptr);

    // Whether the start-fresh confirmation is open, and the dialog itself.
    [[nodiscard]] bool confirmsFreshStart() const { return !m_confirmation.isNull(); }
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }

private:
    QWidget *buildSavedSessionPanel();
    QWidget *buildSaveErrorPanel();
    void refresh();
    void showConfirmation();
    void retrySave();

    FocusSession &m_session;

    RetroPanel *m_savedSession = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_decisionError = nullptr;
    WrappingButtonRow *m_decisionButtons = nullptr;
    RetroButton *m_resume = nullptr;
    RetroButton *m_fresh = nullptr;

    RetroPanel *m_saveError = nullptr;
    QLabel *m_saveErrorText = nullptr;
    RetroButton *m_retry = nullptr;

    QPointer<QMessageBox> m_confirmation;
};

} // namespace plenk
