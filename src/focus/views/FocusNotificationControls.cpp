#include "focus/views/FocusNotificationControls.h"

#include "focus/views/FocusScreenTexts.h"
#include "focus/views/FocusViewParts.h"

#include "app/PlenkStore.h"
#include "focus/FocusPreferences.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace plenk {

namespace {

using Role = PlenkTheme::FunctionalText;

// Runs the launch pass again and then re-reads the permission. Detached: it outlives the
// view, and holds the reconciler only weakly between its two steps.
QCoro::Task<> recheckNotifications(
    QPointer<FocusNotifications> notifications, std::optional<FocusNotificationIdentity> expected)
{
    if (!notifications)
        co_return;
    (void)co_await notifications->reconcileLaunch(expected);
    if (!notifications)
        co_return;
    co_await notifications->refreshAuthorization();
}

} // namespace

FocusNotificationControls::FocusNotificationControls(
    PlenkStore &store, const QString &identifierPrefix, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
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

    // Only the user's clicks reach the store; the box itself always shows the preference.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool checked) {
        m_store.setFocusNotificationsEnabled(checked);
        refresh();
    });
    connect(m_retry, &QPushButton::clicked, this, &FocusNotificationControls::retry);

    // Also when the window's tray flag changes or the controls move under another window.
    ui::Environment::follow(this, [this](ui::Environment &) { refresh(); });
    connect(&m_store.focusPreferences(), &FocusPreferences::notificationsEnabledChanged, this,
        &FocusNotificationControls::refresh);
    connect(&m_store.focus(), &FocusSession::isPreparingToQuitChanged, this, &FocusNotificationControls::refresh);
    if (FocusNotifications *notifications = m_store.focusNotifications()) {
        connect(notifications, &FocusNotifications::authorizationChanged, this, &FocusNotificationControls::refresh);
        connect(notifications, &FocusNotifications::errorMessageChanged, this, &FocusNotificationControls::refresh);
        connect(notifications, &FocusNotifications::isRequestingAuthorizationChanged, this,
            &FocusNotificationControls::refresh);
    }
}

void FocusNotificationControls::refresh()
{
    const bool enabled = m_store.focusPreferences().notificationsEnabled();
    const FocusNotifications *notifications = m_store.focusNotifications();
    m_enabled->setChecked(enabled);
    m_enabled->setEnabled(!m_store.focus().isPreparingToQuit());
    m_status->setText(
        focusNotificationStatusText(enabled, notifications, ui::Environment::of(this).keepsRunningWhenClosed()));

    const std::optional<QString> error = notifications ? notifications->errorMessage() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_retry->setVisible(error.has_value()); // stays enabled while quitting: it can unblock the quit
}

void FocusNotificationControls::retry()
{
    // Several clicks start several checks, each taking the same two steps.
    recheckNotifications(m_store.focusNotifications(), m_store.focus().recoveryNotificationIdentity());
}

} // namespace plenk
