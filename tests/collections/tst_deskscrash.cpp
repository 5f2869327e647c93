#include "collections/SavedDesks.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

const QString savedKey = UserDefaultsSavedDesksStorage::savedKey;
const QString copyKey = UserDefaultsSavedDesksStorage::recoveryCopyKey;

// Starts the child, waits until it has loaded, and kills it with SIGKILL a random moment later.
bool runAndKill(const QStringList &arguments, int withinMicroseconds)
{
    QProcess child;
    child.start(QStringLiteral(DESKS_CHILD), arguments);
    if (!child.waitForStarted() || !child.waitForReadyRead(30000))
        return false;
    QThread::usleep(QRandomGenerator::global()->bounded(withinMicroseconds));
    child.kill();
    return child.waitForFinished(30000) && child.exitStatus() == QProcess::CrashExit;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDesksCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A child saving a list of one desk and a list of two in turn leaves, whenever it is killed,
    // a value that loads as one of the two with no recovery.
    void alternatingSavesLeaveOneListOrTheOther()
    {
        QTemporaryDir temporary;
        const QString database = temporary.path() + u"/defaults.sqlite3"_s;
        const QString folder = temporary.path() + u"/SavedDesksRecovery"_s;
        QSet<int> counts;
        for (int round = 0; round < 200; ++round) {
            QVERIFY(runAndKill({database, folder, u"alternate"_s}, 20000));
            const auto defaults = platform::UserDefaults::open(database);
            SavedDesks desks(*defaults, {}, std::make_unique<UserDefaultsSavedDesksStorage>(*defaults, folder));
            QVERIFY(!desks.recovery());
            if (desks.storedBytes()) {
                QVERIFY(desks.desks().size() == 1 || desks.desks().size() == 2);
                QCOMPARE(desks.desks().first().name, u"First"_s);
                counts.insert(int(desks.desks().size()));
            }
        }
        QVERIFY(!QFileInfo::exists(folder));
        qInfo() << "lists seen:" << counts;
    }

    // A child writing once over an unreadable value leaves the value as it was, or the new value
    // with the recovery name naming a file equal to the old one; at most one stray file.
    void writeOverUnreadableValueKeepsACopy()
    {
        const QByteArray unreadable = "{\"version\":1,\"desks\":[ damaged";
        int replaced = 0;
        for (int round = 0; round < 200; ++round) {
            QTemporaryDir temporary;
            const QString database = temporary.path() + u"/defaults.sqlite3"_s;
            const QString folder = temporary.path() + u"/SavedDesksRecovery"_s;
            {
                const auto defaults = platform::UserDefaults::open(database);
                QVERIFY(defaults->setValue(savedKey, unreadable));
            }
            QVERIFY(runAndKill({database, folder, u"once"_s}, 30000));

            const auto defaults = platform::UserDefaults::open(database);
            const auto stored = defaults->dataValue(savedKey);
            QVERIFY(stored);
            const auto name = defaults->stringValue(copyKey);
            QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            if (*stored != unreadable) {
                ++replaced;
                QVERIFY(name);
                SavedDesks desks(*defaults, {}, std::make_unique<UserDefaultsSavedDesksStorage>(*defaults, folder));
                QVERIFY(!desks.recovery());
                QCOMPARE(desks.desks().size(), 1);
            }
            if (name) {
                QCOMPARE(readAll(folder + u'/' + *name), unreadable);
                files.removeOne(*name);
            }
            QVERIFY2(files.size() <= 1, qPrintable(files.join(u", ")));
        }
        qInfo() << "rounds that replaced the value:" << replaced;
    }
};

QTEST_GUILESS_MAIN(TestDesksCrash)
#include "tst_deskscrash.moc"
