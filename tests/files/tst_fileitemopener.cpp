/*
 * Drives the worker's open and reveal calls through the real SystemFileItemOpener, against a
 * desktop built from scratch in a temporary folder. initTestCase() registers one fake handler, a
 * script that appends its arguments to a log file, and the open tests compare that log or the
 * returned error. For reveal, a fake D-Bus object stands in for the file manager and records the
 * URIs it receives. Slots run in declaration order and share one folder tree, so the failing
 * reveal test has to come before the one that registers the fake manager.
 */
#include "files/FileItemOpener.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace plenk;

namespace {

// A stand-in file manager on the test's private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per ShowItems call, so a test can tell one call with two URIs from two calls with
    // one each.
    QList<QStringList> calls;
public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &) { calls.append(uris); }
};

// Blocks without running an event loop. That suits connectRoot, but work that needs this thread's
// events must go through QCoro::waitFor, as the open and reveal calls do.
template<typename T> T take(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace

class TestFileItemOpener : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_base;
    QString m_out;
    std::unique_ptr<FilesWorker> m_worker;
    FileRoot m_root;

    QString path(const QString &name) const { return m_base + QStringLiteral("/R/") + name; }
    // Reads the item as it is on disk right now, identity included. An entry taken before a file
    // is replaced therefore describes the old file.
    FileEntry entry(const QString &name) const { return readEntry(QUrl::fromLocalFile(path(name))).value(); }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Canonical, so that comparing paths as text still works when the temporary folder is
        // reached through a link.
        m_base = QDir(m_dir.path()).canonicalPath();
        // The desktop's applications are left out: only the fake handler below exists, and only
        // for plain text. The MIME database stays, so types are told as usual.
        const QString dataDirs = m_base + QStringLiteral("/dirs");
        QVERIFY(QDir().mkpath(dataDirs));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), dataDirs + QStringLiteral("/mime")));
        // Has to happen before the first open: GLib reads this variable once and keeps the answer
        // for the life of the process.
        qputenv("XDG_DATA_DIRS", dataDirs.toUtf8());
        // XDG_DATA_HOME and XDG_CONFIG_HOME must be set by whoever starts the test. Unset, this
        // path would become "/applications" at the root of the file system.
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(apps));
        m_out = m_base + QStringLiteral("/opened");
        const QString script = m_base + QStringLiteral("/fake-open.sh");
        // Prints each argument on a line of its own. The quoted "$@" keeps "note one.txt" whole;
        // unquoted, the space would split it over two lines.
        write(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + m_out.toUtf8() + "'\n");
        // The Exec line names the script directly, so it needs the execute bit to be launched.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        write(apps + QStringLiteral("/plenk-fake.desktop"),
            "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + script.toUtf8() + " %U\nMimeType=text/plain;\n");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(QDir().mkpath(config));
        // Makes the fake the default for text/plain, on top of its own MimeType claim.
        write(config + QStringLiteral("/mimeapps.list"), "[Default Applications]\ntext/plain=plenk-fake.desktop\n");

        QVERIFY(QDir().mkpath(m_base + QStringLiteral("/R/folder")));
        write(path(QStringLiteral("note one.txt")), "hello, plain text\n");
        write(path(QStringLiteral("other.txt")), "another\n");
        // A type the fake handler does not claim, so openRefusals() can ask for an item that no
        // application opens.
        write(path(QStringLiteral("picture.png")), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
        m_worker = std::make_unique<FilesWorker>(nullptr, nullptr, nullptr, std::make_shared<SystemFileItemOpener>());
        m_root = take(
            m_worker->connectRoot(QUrl::fromLocalFile(m_base + QStringLiteral("/R")), FileAccessMode::readOnly, {}))
                     .value();
    }

    void openingHandsExactlyThatFile()
    {
        const auto opened = QCoro::waitFor(m_worker->open(m_root, entry(QStringLiteral("note one.txt"))));
        QVERIFY(opened.result);
        // Gives an empty string until the script has written its log, which lets the caller poll.
        // Trimming strips just the ends, so a second argument or a second launch would leave a
        // line break inside and fail the comparison.
        const auto handed = [this] {
            QFile out(m_out);
            if (!out.open(QIODevice::ReadOnly))
                return QString();
            // GIO hands a local file as its path.
            const QString line = QString::fromUtf8(out.readAll().trimmed());
            return line.startsWith(u'/') ? line : QUrl(line).toLocalFile();
        };
        // The handler is a separate process and may still be starting when open() reports success,
        // hence the retries.
        QTRY_COMPARE(handed(), path(QStringLiteral("note one.txt")));
    }

    void openRefusals()
    {
        const auto none = QCoro::waitFor(m_worker->open(m_root, entry(QStringLiteral("picture.png"))));
        QVERIFY(none.result.error().is(FilesError::openFailed));
        const auto folder = QCoro::waitFor(m_worker->open(m_root, entry(QStringLiteral("folder"))));
        QVERIFY(folder.result.error().is(FilesError::packageTraversal));
        // The entry keeps the identity of the first other.txt. The file then created under the
        // same name is a different item, and open() must refuse it instead of handing over
        // whatever now has that name.
        FileEntry replaced = entry(QStringLiteral("other.txt"));
        QVERIFY(QFile::remove(path(QStringLiteral("other.txt"))));
        write(path(QStringLiteral("other.txt")), "replaced\n");
        const auto stale = QCoro::waitFor(m_worker->open(m_root, replaced));
        QVERIFY(stale.result.error().is(FilesError::staleItem));
    }

    void revealWithoutFileManagerFails()
    {
        // Nothing owns the file manager's bus name yet, so the request has to come back as an
        // error.
        const auto shown = QCoro::waitFor(m_worker->reveal(m_root, {entry(QStringLiteral("other.txt"))}));
        QVERIFY(shown.result.error().is(FilesError::openFailed));
        // One more than the limit of 500. The entries are default-built and name no real file, so
        // the count has to be judged before the items are.
        const auto many = QCoro::waitFor(m_worker->reveal(m_root, QList<FileEntry>(501)));
        QVERIFY(many.result.error().is(FilesError::tooManyItems));
        const auto empty = QCoro::waitFor(m_worker->reveal(m_root, {}));
        QVERIFY(empty.result.error().is(FilesError::noSelection));
    }

    void revealAsksTheFileManager()
    {
        // Without a bus there is nothing to register the fake on, so the test is skipped, not
        // failed.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus");
        FakeFileManager manager;
        // A second, named connection makes the fake a bus client of its own, apart from the shared
        // sessionBus() connection.
        QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
        // The object is exported before the name is claimed, so a caller that finds the name also
        // finds the object.
        QVERIFY(service.registerObject(
            QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        const QList<FileEntry> items {entry(QStringLiteral("picture.png")), entry(QStringLiteral("note one.txt"))};
        // The fake's slot runs in this same thread. waitFor keeps events flowing while reveal()
        // waits; a plain blocking wait would leave the call unanswered.
        const auto shown = QCoro::waitFor(m_worker->reveal(m_root, items));
        QVERIFY(shown.result);
        QCOMPARE(manager.calls.size(), 1);
        // Both items travel in one call, in the order given, as encoded URIs: the space in "note
        // one.txt" arrives as %20.
        QCOMPARE(manager.calls[0],
            (QStringList {QUrl::fromLocalFile(path(QStringLiteral("picture.png"))).toString(QUrl::FullyEncoded),
                QUrl::fromLocalFile(path(QStringLiteral("note one.txt"))).toString(QUrl::FullyEncoded)}));
        // Frees the name and closes the connection, so the fake does not stay reachable after its
        // object leaves scope.
        service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    }
};

QTEST_GUILESS_MAIN(TestFileItemOpener)
#include "tst_fileitemopener.moc"
