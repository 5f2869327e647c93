/*
 * Checks how a system name is read from os-release style files and how the version lines of a
 * report are put together. Each case writes its bytes into one temporary directory shared by the
 * whole object, then gives readSystemName a first path and a second one to fall back on. The table
 * rows vary the contents of a single file, while the link test varies the two paths and the file
 * size.
 */
#include "settings/feedback/FeedbackVersions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;

class TestFeedbackVersions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Opening with WriteOnly truncates, so the table rows can reuse one file name without
    // leftovers. A short write ends the run, because a partial file would make the later
    // comparison meaningless.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

private Q_SLOTS:
    void systemName_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pretty name, double quotes")
            << QByteArray("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
            << QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        QTest::newRow("single quotes") << QByteArray("PRETTY_NAME='Arch Linux'\n") << QStringLiteral("Arch Linux");
        QTest::newRow("escapes") << QByteArray("PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n")
                                 << QStringLiteral("Say \"hi\" \\ $HOME");
        QTest::newRow("name and version")
            << QByteArray("# comment\nNAME=Fedora\nVERSION_ID=40\n") << QStringLiteral("Fedora 40");
        // The escape byte rejects the whole pretty name instead of being stripped from it. NAME
        // then answers alone, as there is no VERSION_ID to append.
        QTest::newRow("control character falls back")
            << QByteArray("PRETTY_NAME=\"Evil\x1b[2J\"\nNAME=Plain\n") << QStringLiteral("Plain");
        // The opening quote has no partner on its line, yet the next line is still parsed.
        QTest::newRow("bad quoting falls back")
            << QByteArray("PRETTY_NAME=\"open\nNAME=Other\n") << QStringLiteral("Other");
        // 150 letters go in and the first 100 come out, so a long name is shortened, not refused.
        QTest::newRow("long name cut") << (QByteArray("PRETTY_NAME=") + QByteArray(150, 'a') + '\n')
                                       << QString(100, u'a');
        QTest::newRow("nothing useful") << QByteArray("ID=debian\n") << QStringLiteral("Unknown");
    }
    void systemName()
    {
        QFETCH(QByteArray, contents);
        const QString etc = write(QStringLiteral("etc-os-release"), contents);
        // The second path does not exist, so the answer can only come from the contents of this
        // row.
        QTEST(readSystemName(etc, m_dir.filePath(QStringLiteral("missing"))), "expected");
    }

    void followsALinkAndFallsBack()
    {
        const QString target = write(QStringLiteral("usr-os-release"), "PRETTY_NAME=\"Linked\"\n");
        const QString link = m_dir.filePath(QStringLiteral("link-os-release"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(readSystemName(link, QStringLiteral("/nonexistent")), QStringLiteral("Linked"));
        // No /etc copy: the /usr one answers.
        QCOMPARE(readSystemName(m_dir.filePath(QStringLiteral("absent")), target), QStringLiteral("Linked"));
        // An oversized file is not read at all.
        const QString huge = write(QStringLiteral("huge"), "PRETTY_NAME=Huge\n" + QByteArray(20000, '#'));
        // The file has 17 + 20000 = 20017 bytes with a valid name on its first line. A reader that
        // stopped at a limit would still answer Huge, so Linked shows the file was skipped as a
        // whole.
        QCOMPARE(readSystemName(huge, target), QStringLiteral("Linked"));
        QCOMPARE(readSystemName(huge, huge), QStringLiteral("Unknown"));
    }

    void reportLines()
    {
        const FeedbackVersions versions {
            .appVersion = QStringLiteral("0.1.0"), .build = QStringLiteral("Unknown"), .macOS = QStringLiteral("X 1")};
        QCOMPARE(versions.reportLines(), QStringLiteral("plenk. version: 0.1.0 (Unknown)\nSystem: X 1"));
        // The value depends on the machine, so only its presence can be checked.
        QVERIFY(!FeedbackVersions::current().macOS.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFeedbackVersions)
#include "tst_feedbackversions.moc"
