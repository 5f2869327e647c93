#pragma once

#include <QDBusVariant>
#include <QObject>

namespace plenk {

class AccessibilitySettings;

// Reads the desktop's animation and high-contrast settings from the settings portal
// (org.freedesktop.portal.Settings) asynchronously and follows its SettingChanged signal.
// With no portal the settings stay as they are (all off). The desktop has no transparency
// setting, so Reduce Transparency is never changed here.
class AccessibilityPortalWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessibilityPortalWatcher)
public:
    // `service` is the portal's bus name; tests pass the name of a stand-in.
    explicit AccessibilityPortalWatcher(AccessibilitySettings &settings, QObject *parent = nullptr,
        const QString &service = QStringLiteral("org.freedesktop.portal.Desktop"));

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void watch();
    void readOne(const QString &nameSpace, const QString &key);
    void apply(const QString &nameSpace, const QString &key, const QVariant &value);

    AccessibilitySettings &m_settings;
    QString m_service;
    bool m_gnomeHighContrast = false;
    bool m_appearanceHighContrast = false;
};

} // namespace plenk
