#include "app/TimeZoneWatcher.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QVariantMap>

namespace plenk {

namespace {

QString service()
{
    return QStringLiteral("org.freedesktop.timedate1");
}

QString path()
{
    return QStringLiteral("/org/freedesktop/timedate1");
}

QString propertiesInterface()
{
    return QStringLiteral("org.freedesktop.DBus.Properties");
}

// The zone file is small; anything larger is not a zone file.
constexpr qint64 maxZoneFileBytes = 1 << 20;

} // namespace

TimeZoneWatcher::TimeZoneWatcher(QDBusConnection bus, QString localtimePath, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_localtimePath(std::move(localtimePath))
    , m_zone(zoneOf(m_localtimePath))
    , m_watcher(std::make_unique<QFileSystemWatcher>())
{
    if (m_bus.isConnected()) {
        m_bus.connect(service(), path(), propertiesInterface(), QStringLiteral("PropertiesChanged"), this,
            SLOT(onPropertiesChanged(QDBusMessage)));
    }
    // The link is replaced by a rename, which only its folder sees.
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &TimeZoneWatcher::checkLink);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &TimeZoneWatcher::checkLink);
    watchLink();
}

TimeZoneWatcher::~TimeZoneWatcher()
{
    if (m_bus.isConnected()) {
        m_bus.disconnect(service(), path(), propertiesInterface(), QStringLiteral("PropertiesChanged"), this,
            SLOT(onPropertiesChanged(QDBusMessage)));
    }
}

QString TimeZoneWatcher::zoneOf(const QString &localtimePath)
{
    const QFileInfo info(localtimePath);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        const QString marker = QStringLiteral("zoneinfo/");
        const qsizetype at = target.lastIndexOf(marker);
        return at >= 0 ? target.mid(at + marker.size()) : target;
    }
    QFile file(localtimePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(maxZoneFileBytes);
    return QStringLiteral("#")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void TimeZoneWatcher::watchLink()
{
    const QString folder = QFileInfo(m_localtimePath).absolutePath();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    // A plain file changed in place is seen only by a watch on the file; the watch goes away
    // when the file is replaced, so it is added again after every check.
    if (QFileInfo::exists(m_localtimePath) && !m_watcher->files().contains(m_localtimePath))
        m_watcher->addPath(m_localtimePath);
}

void TimeZoneWatcher::checkLink()
{
    watchLink();
    adopt(zoneOf(m_localtimePath));
}

void TimeZoneWatcher::onPropertiesChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3 || arguments.at(0).toString() != service())
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
    const auto zone = changed.constFind(QStringLiteral("Timezone"));
    if (zone != changed.cend()) {
        adopt(zone->toString());
        return;
    }
    // Only invalidated: the link says where timedated put the zone.
    if (arguments.at(2).toStringList().contains(QStringLiteral("Timezone")))
        checkLink();
}

void TimeZoneWatcher::adopt(const QString &zone)
{
    if (zone == m_zone)
        return;
    m_zone = zone;
    Q_EMIT timeZoneChanged();
}

} // namespace plenk
