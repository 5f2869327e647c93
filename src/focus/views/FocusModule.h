#pragma once

#include "focus/FocusSession.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace plenk {

class FocusNotificationControls;
class FocusRecoveryPanel;
class FocusNotifications;
class FocusPreferences;
class FocusSettingsSync;
class RetroButton;

// The Focus screen: a heading, the saved-session panel when a decision or an error is pending,
// and "Make a little room" with the intention, the large clock, the controls, the
// acknowledgement, the completion-sound switch, the notification controls and a status line.
// It owns no timer state and runs no timer of its own (only the 0.2-second transitions): it
// shows the session's and the preferences' fields as they change, and each control calls one
// operation of the session, the preferences or the settings sync.
class FocusModule final : public QWidget {
    Q_OBJECT
public:
    // `notifications` may be absent; the two settings change through `settings`.
    FocusModule(FocusSession &session, FocusPreferences &preferences, FocusNotifications *notifications,
        FocusSettingsSync &settings, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildRoomPanel();
    QWidget *buildIntention(QWidget *parent);
    QWidget *buildClock(QWidget *parent);
    QWidget *buildControls(QWidget *parent);
    QWidget *buildStatusLine(QWidget *parent);

    void showPhase();
    void showClock();
    void showCaption();

    FocusSession &m_session;
    FocusPreferences &m_preferences;
    FocusNotifications *m_notificationService;
    FocusSettingsSync &m_settings;
    FocusSession::Phase m_shownPhase;

    QLineEdit *m_intention = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_caption = nullptr;
    QWidget *m_controls = nullptr;
    RetroButton *m_start = nullptr;
    RetroButton *m_pause = nullptr;
    RetroButton *m_reset = nullptr;
    RetroButton *m_acknowledge = nullptr;
    QCheckBox *m_completionSound = nullptr;
    QLabel *m_status = nullptr;
    FocusRecoveryPanel *m_recovery = nullptr;
    FocusNotificationControls *m_notifications = nullptr;
};

} // namespace plenk
