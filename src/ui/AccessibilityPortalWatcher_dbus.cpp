#include "ui/AccessibilityPortalWatcher.h"

#include "ui/AccessibilitySettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace plenk {

namespace {

// The settings portal: Read(s namespace, s key) -> v, and SettingChanged(s, s, v).
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString appearance = QStringLiteral("org.freedesktop.appearance");

// Read() wraps the value in one more variant than it declares on older portals.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

AccessibilityPortalWatcher::AccessibilityPortalWatcher(
    AccessibilitySettings &settings, QObject *parent, const QString &service)
    : QObject(parent)
    , m_settings(settings)
    , m_service(service)
{
    // Subscribing waits on the bus: it happens once the first window is up. The answers come
    // later still, so the defaults hold meanwhile either way.
    QMetaObject::invokeMethod(this, &AccessibilityPortalWatcher::watch, Qt::QueuedConnection);
}

void AccessibilityPortalWatcher::watch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot is found by its signature, so its argument types must be known by name first.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(m_service, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readOne(gnomeInterface, QStringLiteral("enable-animations"));
    readOne(gnomeA11y, QStringLiteral("high-contrast"));
    readOne(gnomeInterface, QStringLiteral("high-contrast"));
    readOne(appearance, QStringLiteral("contrast"));
}

void AccessibilityPortalWatcher::readOne(const QString &nameSpace, const QString &key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(m_service, portalPath, settingsInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    // Short: a portal that does not answer must not leave the defaults waiting for long.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError())
            return; // no portal, or the desktop does not know the key: keep the defaults
        apply(nameSpace, key, reply.value().variant());
    });
}

void AccessibilityPortalWatcher::onSettingChanged(
    const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    apply(nameSpace, key, value.variant());
}

void AccessibilityPortalWatcher::apply(const QString &nameSpace, const QString &key, const QVariant &raw)
{
    const QVariant value = unwrap(raw);
    if (nameSpace == gnomeInterface && key == QStringLiteral("enable-animations")) {
        if (value.metaType() == QMetaType::fromType<bool>())
            m_settings.setReduceMotion(!value.toBool());
        return;
    }
    if ((nameSpace == gnomeA11y || nameSpace == gnomeInterface) && key == QStringLiteral("high-contrast")) {
        if (value.metaType() == QMetaType::fromType<bool>())
            m_gnomeHighContrast = value.toBool();
    } else if (nameSpace == appearance && key == QStringLiteral("contrast")) {
        bool ok = false;
        const uint contrast = value.toUInt(&ok);
        if (ok)
            m_appearanceHighContrast = contrast == 1; // 1 means "higher contrast"
    } else {
        return;
    }
    m_settings.setIncreaseContrast(m_gnomeHighContrast || m_appearanceHighContrast);
}

} // namespace plenk
