// A stand-in desktop tray for tst_companiontray: a StatusNotifierWatcher and its host in a
// process of their own, since Qt asks the watcher with a blocking call.
//
// Commands, one a line on stdin:
//   watch      own org.kde.StatusNotifierWatcher (no host yet)
//   host       register a host with it
//   tooltip    read the registered item's ToolTip
//   activate   ask the item to activate
//   menu       read the labels of the item's exported menu
// Reports, one a line on stdout: "ready", "watching", "registered <service>",
// "tooltip <title>\t<text>", "activated", "menu <label>|<label>...", "error <message>".

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// endl flushes each line. Output to a pipe is otherwise held in a buffer, and a test waiting for
// the report would not see it in time.
void report(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

// The watcher object that is put on the bus. Qt exports slots, signals and properties under their
// C++ names, so these must keep the exact spelling of the D-Bus interface. QDBusContext supplies
// the incoming message, from which the caller's bus name is read.
class Watcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    [[nodiscard]] QStringList items() const { return m_items; }
    [[nodiscard]] bool hostRegistered() const { return m_host; }
    [[nodiscard]] int protocolVersion() const { return 0; }
    // The item that the commands talk to: the newest registration, or an empty string before the
    // first one.
    [[nodiscard]] QString lastItem() const { return m_items.isEmpty() ? QString() : m_items.last(); }

    void registerHost()
    {
        // Set before the signal goes out, so that a listener reading
        // IsStatusNotifierHostRegistered in response already gets true.
        m_host = true;
        Q_EMIT StatusNotifierHostRegistered();
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        // A path alone names an object on the caller's connection.
        const QString name = service.startsWith(u'/') ? message().service() : service;
        m_items.append(name);
        report(QStringLiteral("registered ") + name);
        Q_EMIT StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString &) { registerHost(); }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QStringList m_items;
    bool m_host = false;
};

// The labels of a com.canonical.dbusmenu layout node (ia{sv}av), depth first.
void collectLabels(const QDBusArgument &node, QStringList &labels)
{
    int id = 0;
    QVariantMap properties;
    // Reads have to follow the signature in order: the id, the properties, then the array of
    // children. Each begin needs its matching end, or the rest of the message is read out of step.
    node.beginStructure();
    node >> id >> properties;
    // An entry without a "visible" property counts as visible. Entries without a label, such as a
    // root that only holds others, add nothing, but their children are still read.
    if (properties.value(QStringLiteral("visible"), true).toBool() && properties.contains(QStringLiteral("label")))
        labels << properties.value(QStringLiteral("label")).toString();
    node.beginArray();
    while (!node.atEnd()) {
        // Each child comes wrapped in a variant whose content is another node of the same shape,
        // so it is unwrapped and read by the same function.
        QDBusVariant child;
        node >> child;
        collectLabels(child.variant().value<QDBusArgument>(), labels);
    }
    node.endArray();
    node.endStructure();
}

// Turns one input line into work on the watcher or a D-Bus call to the registered item. Calls
// finish later, from the event loop, so command() returns before their reports are written.
class Host final : public QObject {
public:
    explicit Host(Watcher &watcher)
        : m_watcher(watcher)
    {
    }

    void command(const QString &line)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (line == u"watch") {
            // The object is exported before the name is claimed, so anyone who sees the name
            // appear can call it at once.
            bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                    | QDBusConnection::ExportAllProperties);
            if (!bus.registerService(watcherService))
                report(QStringLiteral("error ") + bus.lastError().message());
            else
                report(QStringLiteral("watching"));
        } else if (line == u"host") {
            // Writes no report of its own; the effect shows on the bus, as the signal and the
            // changed property.
            m_watcher.registerHost();
        } else if (line == u"tooltip") {
            call(getProperty(QStringLiteral("ToolTip")), [](const QDBusMessage &reply) {
                // Get answers with a variant, which here holds a structure: icon name, list of
                // pictures, title, text.
                const QDBusArgument tip
                    = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
                QString icon, title, text;
                tip.beginStructure();
                tip >> icon;
                tip.beginArray();
                // The pictures are not reported, but each has to be read through to reach the
                // title and text behind them.
                while (!tip.atEnd()) {
                    int width = 0, height = 0;
                    QByteArray data;
                    tip.beginStructure();
                    tip >> width >> height >> data;
                    tip.endStructure();
                }
                tip.endArray();
                tip >> title >> text;
                tip.endStructure();
                report(QStringLiteral("tooltip ") + title + u'\t' + text);
            });
        } else if (line == u"activate") {
            QDBusMessage activate = QDBusMessage::createMethodCall(
                m_watcher.lastItem(), QStringLiteral("/StatusNotifierItem"), itemInterface, QStringLiteral("Activate"));
            // The two integers are the x and y screen position that Activate expects.
            activate << 0 << 0;
            call(activate, [](const QDBusMessage &) { report(QStringLiteral("activated")); });
        } else if (line == u"menu") {
            // Takes two calls: the Menu property gives the object path of the menu, and only then
            // can its layout be requested from that path.
            call(getProperty(QStringLiteral("Menu")), [this](const QDBusMessage &reply) {
                const auto path = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>();
                QDBusMessage layout = QDBusMessage::createMethodCall(m_watcher.lastItem(), path.path(),
                    QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
                // Starts at the root entry 0, with no depth limit (-1) and, through the empty
                // list, all properties.
                layout << 0 << -1 << QStringList();
                call(layout, [](const QDBusMessage &menu) {
                    QStringList labels;
                    // Argument 0 is the layout's revision number; the root node is argument 1.
                    collectLabels(menu.arguments().value(1).value<QDBusArgument>(), labels);
                    report(QStringLiteral("menu ") + labels.join(u'|'));
                });
            });
        } else {
            report(QStringLiteral("error unknown command ") + line);
        }
    }

private:
    QDBusMessage getProperty(const QString &name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(m_watcher.lastItem(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << itemInterface << name;
        return get;
    }

    // Never blocks: the item's process may be waiting on this one.
    template<typename Done> void call(const QDBusMessage &message, Done done)
    {
        // The watcher object is released once its reply has been handled, or together with this
        // Host if none arrives. The handler is copied into the connection because call() has
        // returned long before it runs. An error reply is reported here and the handler is
        // skipped.
        auto *pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [done](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (reply.type() == QDBusMessage::ErrorMessage)
                report(QStringLiteral("error ") + reply.errorMessage());
            else
                done(reply);
        });
    }

    // Not owned, so the Watcher has to outlive this object; main declares it first for that
    // reason.
    Watcher &m_watcher;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Watcher watcher;
    Host host(watcher);
    // Lets the event loop wait for commands and D-Bus traffic together; a blocking read of stdin
    // would leave the item's calls unanswered.
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[512];
        // Reads the descriptor directly. A buffered stream could take in several lines at once,
        // and the notifier would not fire again for those left in its buffer.
        const ssize_t count = ::read(fileno(stdin), chunk, sizeof chunk);
        if (count <= 0) {
            QCoreApplication::quit(); // the test has gone
            return;
        }
        pending.append(chunk, count);
        // A read may end mid-line or hold several lines. From "watch\nho" this runs "watch" and
        // keeps "ho" until the rest of "host" and its newline arrive.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            host.command(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });
    // Sent once the input handler is connected, so commands can follow straight away.
    report(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "fake_tray_host.moc"
