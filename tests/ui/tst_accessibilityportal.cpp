#include "ui/AccessibilityPortalWatcher.h"
#include "ui/AccessibilitySettings.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// A stand-in for the desktop's settings portal on the test's private bus.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QHash<QString, QVariant> values;

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        const QString id = nameSpace + u'/' + key;
        if (!values.contains(id)) {
            sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such key"_s);
            return {};
        }
        // Older portals wrap the value in one more variant; do that to cover the unwrapping.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(id))));
    }

Q_SIGNALS:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};

class tst_AccessibilityPortal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void readsAndFollowsTheDesktop();
    void noPortalLeavesDefaults();

private:
    FakeSettingsPortal m_portal;
    // Our own name, so that tests running beside this one on the same bus never see the stand-in.
    const QString m_service = u"org.plenk.test.Portal%1"_s.arg(QCoreApplication::applicationPid());
};

void tst_AccessibilityPortal::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (run under dbus-run-session)");
}

void tst_AccessibilityPortal::cleanup()
{
    // Also after a failed check, so the next case starts with no portal.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-portal"_s);
    bus.unregisterService(m_service);
    bus.unregisterObject(u"/org/freedesktop/portal/desktop"_s);
}

void tst_AccessibilityPortal::noPortalLeavesDefaults()
{
    plenk::AccessibilitySettings settings;
    plenk::AccessibilityPortalWatcher watcher(settings, nullptr, m_service);
    // The bus answers in order: once a later call on the same connection returns, the refusals of
    // the watcher's reads have arrived, and processing events hands them over.
    const QDBusMessage ping = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"GetId"_s));
    QCOMPARE(ping.type(), QDBusMessage::ReplyMessage);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!settings.reduceMotion());
    QVERIFY(!settings.increaseContrast());
    QVERIFY(!settings.reduceTransparency());
}

void tst_AccessibilityPortal::readsAndFollowsTheDesktop()
{
    // The portal lives on its own connection, as it would in another process.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-portal"_s);
    QVERIFY(bus.isConnected());
    m_portal.values.insert(u"org.gnome.desktop.interface/enable-animations"_s, false);
    m_portal.values.insert(u"org.gnome.desktop.a11y.interface/high-contrast"_s, true);
    QVERIFY(bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &m_portal,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService(m_service));

    plenk::AccessibilitySettings settings;
    plenk::AccessibilityPortalWatcher watcher(settings, nullptr, m_service);
    QTRY_VERIFY(settings.reduceMotion());
    QTRY_VERIFY(settings.increaseContrast());
    QVERIFY(!settings.reduceTransparency()); // the desktop has no such setting

    Q_EMIT m_portal.SettingChanged(u"org.gnome.desktop.interface"_s, u"enable-animations"_s, QDBusVariant(true));
    QTRY_VERIFY(!settings.reduceMotion());
    Q_EMIT m_portal.SettingChanged(u"org.gnome.desktop.a11y.interface"_s, u"high-contrast"_s, QDBusVariant(false));
    QTRY_VERIFY(!settings.increaseContrast());
    // A value of the wrong type is ignored: the valid change sent after it arrives alone.
    Q_EMIT m_portal.SettingChanged(u"org.gnome.desktop.interface"_s, u"enable-animations"_s, QDBusVariant(u"no"_s));
    Q_EMIT m_portal.SettingChanged(u"org.gnome.desktop.a11y.interface"_s, u"high-contrast"_s, QDBusVariant(true));
    QTRY_VERIFY(settings.increaseContrast());
    QVERIFY(!settings.reduceMotion());
}

QTEST_GUILESS_MAIN(tst_AccessibilityPortal)
#include "tst_accessibilityportal.moc"
