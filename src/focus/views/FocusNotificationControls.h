#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace plenk {

class FocusNotifications;
class FocusPreferences;
class FocusSession;
class FocusSettingsSync;
class RetroButton;

// The completion-alert switch with a status sentence that follows the system's permission and,
// when the alert machinery reports a problem, that problem and "Check notifications again".
// Shown on the Focus screen and in Settings: `identifierPrefix` ("focus", "settings") starts
// every object name of the view and is the only difference between the two.
class FocusNotificationControls final : public QWidget {
    Q_OBJECT
public:
    // `notifications` may be absent; changes go through `settings`.
    FocusNotificationControls(FocusSession &session, FocusPreferences &preferences, FocusNotifications *notifications,
        FocusSettingsSync &settings, const QString &identifierPrefix, QWidget *parent = nullptr);

    [[nodiscard]] QString identifierPrefix() const { return m_prefix; }

private:
    void refresh();
    void retry();

    FocusSession &m_session;
    FocusPreferences &m_preferences;
    FocusNotifications *m_notifications;
    FocusSettingsSync &m_settings;
    QString m_prefix;
    QCheckBox *m_enabled;
    QLabel *m_status;
    QLabel *m_error;
    RetroButton *m_retry;
};

} // namespace plenk
