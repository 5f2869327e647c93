#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class QDBusMessage;
class QFileSystemWatcher;

namespace plenk {

// Tells when the system's time zone changes. timedated announces it on the system bus
// (org.freedesktop.timedate1, property Timezone), and the zone link itself (/etc/localtime) is
// watched for tools that bypass timedated. One change usually shows up on both; it is reported
// once, because only a zone that differs from the last one seen counts.
class TimeZoneWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeZoneWatcher)
public:
    static inline const QString systemLocaltimePath = QStringLiteral("/etc/localtime");

    explicit TimeZoneWatcher(
        QDBusConnection bus, QString localtimePath = systemLocaltimePath, QObject *parent = nullptr);
    ~TimeZoneWatcher() override;

    // The zone the link names ("Europe/Paris"); for a plain file, a digest of its contents;
    // empty when there is none.
    [[nodiscard]] static QString zoneOf(const QString &localtimePath);

Q_SIGNALS:
    void timeZoneChanged();

private Q_SLOTS:
    void onPropertiesChanged(const QDBusMessage &message);

private:
    void checkLink();
    void watchLink();
    void adopt(const QString &zone);

    QDBusConnection m_bus;
    QString m_localtimePath;
    QString m_zone;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

} // namespace plenk
