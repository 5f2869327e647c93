#include "app/SingleInstance.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The lock in the runtime folder, the folder's checks and the session-bus name.
class tst_SingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runtimeFolder_data();
    void runtimeFolder();
    void secondLaunchActivatesTheFirst();
    void privateConfigFolder();
};

namespace {

// Tests share one session bus: each uses a name of its own.
QString busName()
{
    return u"org.plenk.PlenkTest.p"_s + QString::number(::getpid());
}

mode_t modeOf(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

void tst_SingleInstance::runtimeFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("problem");
    QTest::newRow("private folder") << u"private"_s << true << QString();
    QTest::newRow("missing fallback is made private") << u"missing"_s << true << QString();
    QTest::newRow("open to everyone") << u"0777"_s << false << u"other users may use it"_s;
    QTest::newRow("a link") << u"link"_s << false << u"symbolic link"_s;
    QTest::newRow("lock cannot be created") << u"blocked"_s << false << u"could not create the lock file"_s;
    QTest::newRow("folder cannot be made") << u"unmakeable"_s << false << u"could not create the folder"_s;
    if (::geteuid() != 0) // root writes through any mode
        QTest::newRow("read-only folder") << u"readonly"_s << false << u"could not create the lock file"_s;
    if (::geteuid() == 0)
        QTest::newRow("another user's") << u"foreign"_s << false << u"belongs to another user"_s;
}

void tst_SingleInstance::runtimeFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, locked);
    QFETCH(QString, problem);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString folder = root.path() + u"/plenk-runtime"_s;
    if (setup == u"unmakeable") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file where a folder would have to go
        folder += u"/runtime"_s;
    } else if (setup == u"link") {
        QVERIFY(QDir().mkdir(root.path() + u"/target"_s));
        QVERIFY(
            QFile::setPermissions(root.path() + u"/target"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(root.path() + u"/target"_s, folder));
    } else if (setup != u"missing") {
        QVERIFY(QDir().mkdir(folder));
        const mode_t mode = setup == u"0777" ? 0777 : (setup == u"readonly" ? 0500 : 0700);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    }
    if (setup == u"blocked")
        QVERIFY(QDir().mkdir(folder + u"/plenk.lock"_s)); // whatever the mode, no lock file can go there
    if (setup == u"foreign")
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);

    plenk::SingleInstance instance(folder, busName());
    QVERIFY(instance.claim()); // Plenk starts in every case: no other Plenk runs
    QCOMPARE(instance.holdsLock(), locked);
    QVERIFY2(instance.lockProblem().contains(problem), qPrintable(instance.lockProblem()));
    if (locked) {
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(instance.lockFilePath()), mode_t(0600));
    }
}

void tst_SingleInstance::secondLaunchActivatesTheFirst()
{
    QTemporaryDir root;
    const QString folder = root.path() + u"/runtime"_s;
    plenk::SingleInstance first(folder, busName());
    int activations = 0;
    first.setActivationHandler([&activations] { ++activations; });
    QVERIFY(first.claim());

    // Held lock: a live Plenk runs.
    plenk::SingleInstance second(folder, busName());
    QVERIFY(!second.claim());
    QTRY_COMPARE(activations, 1);

    // No lock to be had: the bus name still finds the first.
    QTemporaryDir other;
    QVERIFY(QDir().mkdir(other.path() + u"/plenk.lock"_s));
    QCOMPARE(::chmod(QFile::encodeName(other.path()).constData(), 0700), 0);
    plenk::SingleInstance third(other.path(), busName());
    QVERIFY(!third.claim());
    QTRY_COMPARE(activations, 2);
}

void tst_SingleInstance::privateConfigFolder()
{
    QTemporaryDir root;
    const mode_t previous = ::umask(0);
    const QString config = root.path() + u"/config"_s;
    const bool made = plenk::platform::ensurePrivateFolder(config + u"/plenk"_s);
    ::umask(previous);
    QVERIFY(made);
    QCOMPARE(modeOf(config), mode_t(0700)); // created by Plenk
    QCOMPARE(modeOf(config + u"/plenk"_s), mode_t(0700));

    // An existing folder of ours is narrowed; the folders above it are left as they are.
    QCOMPARE(::chmod(QFile::encodeName(config).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(config + u"/plenk"_s).constData(), 0775), 0);
    QVERIFY(plenk::platform::ensurePrivateFolder(config + u"/plenk"_s));
    QCOMPARE(modeOf(config), mode_t(0755));
    QCOMPARE(modeOf(config + u"/plenk"_s), mode_t(0700));
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
