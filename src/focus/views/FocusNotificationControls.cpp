/*
 * Shows a stored preference as a checkbox with a status sentence and, when there is one, an error
 * beneath it. A click or a retry goes out through the settings sync, and the signals of the
 * preferences, the session and the notification service come back into refresh, which reads
 * everything again from its source. The widgets hold no truth of their own, so refresh may run at
 * any moment and in any order of signals.
 */
#include "focus/views/FocusNotificationControls.h"

#include "focus/views/FocusScreenTexts.h"
#include "focus/views/FocusViewParts.h"

#include "focus/FocusPreferences.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "ui/Environment.h"
#include "focus/notifications/FocusSettingsSync.h"
#include "ui/views/Binding.h"
#include "ui/views/RetroButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

} // namespace

// Creates the child widgets in the initializer list and wires them afterwards. That order matters
// because refresh uses all four widgets without a null check, and the bindings below can lead to
// it. A prefix of "focus" gives object names such as focus.notifications and
// focus.notificationRetry.
FocusNotificationControls::FocusNotificationControls(FocusSession &session, FocusPreferences &preferences,
    FocusNotifications *notifications, FocusSettingsSync &settings, const QString &identifierPrefix, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_preferences(preferences)
    , m_notifications(notifications)
    , m_settings(settings)
    , m_prefix(identifierPrefix)
    , m_enabled(makeFocusToggle(QStringLiteral("Show a notification when focus finishes"),
          identifierPrefix + QStringLiteral(".notifications"), this))
    , m_status(makeFocusLabel(QString(), Role::caption, PaletteRole::mutedInk, this))
    , m_error(makeFocusLabel(QString(), Role::caption, PaletteRole::ink, this))
    , m_retry(new RetroButton(QStringLiteral("Check notifications again"), false, this))
{
    setObjectName(identifierPrefix + QStringLiteral(".notificationControls"));
    m_status->setObjectName(identifierPrefix + QStringLiteral(".notificationStatus"));
    makeWrapping(m_status);
    m_error->setObjectName(identifierPrefix + QStringLiteral(".notificationError"));
    makeWrapping(m_error);
    m_retry->setObjectName(identifierPrefix + QStringLiteral(".notificationRetry"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_enabled, 0, Qt::AlignLeft);
    layout->addWidget(m_status);
    layout->addWidget(m_error);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);

    // Every way of changing the box (a click, Space, an assistive tool's toggle) reaches the
    // settings; the box itself always shows the preference.
    ui::bindToggle(
        m_enabled, [this] { return m_preferences.notificationsEnabled(); },
        [this](bool checked) {
            m_settings.setNotificationsEnabled(checked);
            // Covers a change that leaves the preference as it was: with no change signal to
            // follow, the box would otherwise keep the clicked state.
            refresh();
        });
    connect(m_retry, &QPushButton::clicked, this, &FocusNotificationControls::retry);

    // Also when the window's tray flag changes or the controls move under another window.
    ui::Environment::follow(this, [this](ui::Environment &) { refresh(); });
    connect(&m_preferences, &FocusPreferences::notificationsEnabledChanged, this, &FocusNotificationControls::refresh);
    connect(&m_session, &FocusSession::isPreparingToQuitChanged, this, &FocusNotificationControls::refresh);
    // The service is optional; refresh handles the null pointer too, so the rest of the wiring is
    // the same either way.
    if (m_notifications) {
        connect(m_notifications, &FocusNotifications::authorizationChanged, this, &FocusNotificationControls::refresh);
        connect(m_notifications, &FocusNotifications::errorMessageChanged, this, &FocusNotificationControls::refresh);
        connect(m_notifications, &FocusNotifications::isRequestingAuthorizationChanged, this,
            &FocusNotificationControls::refresh);
    }
}

// Recomputes the whole view and remembers nothing between calls, so one slot can serve all the
// signals above.
void FocusNotificationControls::refresh()
{
    const bool enabled = m_preferences.notificationsEnabled();
    const FocusNotifications *notifications = m_notifications;
    {
        const QSignalBlocker blocker(m_enabled); // showing the preference is not changing it
        m_enabled->setChecked(enabled);
    }
    // The preference cannot be switched from here once the session prepares to quit.
    m_enabled->setEnabled(!m_session.isPreparingToQuit());
    m_status->setText(
        focusNotificationStatusText(enabled, notifications, ui::Environment::of(this).keepsRunningWhenClosed()));

    // Without a service there is no error either, so the error line and the retry button both stay
    // hidden.
    const std::optional<QString> error = notifications ? notifications->errorMessage() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_retry->setVisible(error.has_value()); // stays enabled while quitting: it can unblock the quit
}

// Touches no widget itself: a new state appears when the signals connected in the constructor run
// refresh.
void FocusNotificationControls::retry()
{
    // Several clicks start several checks, each taking the same two steps.
    m_settings.recheckNotifications();
}

} // namespace plenk
