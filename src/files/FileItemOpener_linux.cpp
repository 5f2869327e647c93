/*
 * Asks the desktop to open or show items: open launches the default handler directly, while reveal
 * asks the file manager over the session bus and uses that same launch on the containing folder as
 * its fallback.
 */
#include "files/FileItemOpener.h"

#include "platform/GioLibrary.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>

#include <qcoro/qcorodbus.h>

namespace plenk {

namespace {

bool launchDefault(const QUrl &url)
{
    const platform::GioFunctions *gio = platform::gio();
    if (!gio)
        return false;
    // GIO allocates the error on failure and leaves it to the caller, hence the free below.
    GError *error = nullptr;
    const bool launched
        = gio->appInfoLaunchDefaultForUri(url.toString(QUrl::FullyEncoded).toUtf8().constData(), nullptr, &error);
    if (error)
        g_error_free(error);
    return launched;
}

} // namespace

bool SystemFileItemOpener::open(const QUrl &url)
{
    return launchDefault(url);
}

QCoro::Task<bool> SystemFileItemOpener::reveal(QList<QUrl> urls)
{
    // The fallback reads the first item, so an empty list must end here.
    if (urls.isEmpty())
        co_return false;
    QStringList uris;
    for (const QUrl &url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A timeout or bus error arrives as an error message, not a ReplyMessage, and falls
        // through.
        const QDBusMessage reply = co_await bus.asyncCall(call, revealTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return true;
    }
    // No file manager answered: show the folder that holds the first item.
    const QString folder = QDir::cleanPath(urls.first().toLocalFile() + QStringLiteral("/.."));
    // For /home/a/b.txt the folder is /home/a.
    co_return launchDefault(QUrl::fromLocalFile(folder));
}

} // namespace plenk
