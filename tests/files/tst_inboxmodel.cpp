/*
 * Checks the stored source list, item identifiers, the downloaded rule, the error sentences and
 * the default folders, by calling the model's free functions directly. Where a test has a function
 * of the same name ending in _data, Qt Test runs that first to fill a table and then runs the test
 * once for each row. The JSON rows are built by the helpers below, so a row states only the kind
 * and the root id that matter to it. The tests share no state beyond the constants, except that
 * the last one writes to the home and configuration folders.
 */
#include "files/InboxModel.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

using namespace plenk;

namespace {

const QUuid idA = QUuid::fromString(u"{0a1b2c3d-0000-4000-8000-00000000000a}");
const QUuid idB = QUuid::fromString(u"{0a1b2c3d-0000-4000-8000-00000000000b}");
const QUuid idC = QUuid::fromString(u"{0a1b2c3d-0000-4000-8000-00000000000c}");

// Builds one stored element. The bookmark Ym0= is base64 for the two bytes "bm", which storedList
// looks for after decoding. The member "extra" is one the accepted rows also carry, so an unknown
// member must not make the decoder refuse a list.
QByteArray sourceJson(const char *kind, const QUuid &id)
{
    return QByteArray(R"({"kind":")") + kind + R"(","root":{"id":")" + id.toString(QUuid::WithoutBraces).toLatin1()
        + R"(","name":"D","path":"/home/u/D","mode":"readOnly","bookmarkData":"Ym0="},"extra":1})";
}

QByteArray array(const QList<QByteArray> &elements)
{
    return '[' + elements.join(',') + ']';
}

} // namespace

class TestInboxModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The refused rows each break a rule: a kind occurs twice, two kinds share one root id, the
    // kind is unknown, the root is absent, the top level is an object, or the bytes are not JSON.
    // An empty array is a valid list, not an error.
    void storedList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("kinds"); // empty with accepted false: refused
        QTest::addColumn<bool>("accepted");
        const auto d = [](const QUuid &id) { return sourceJson("downloads", id); };
        const auto s = [](const QUuid &id) { return sourceJson("screenshots", id); };
        QTest::newRow("empty") << QByteArray("[]") << QStringList() << true;
        QTest::newRow("screenshots") << array({s(idA)}) << QStringList {QStringLiteral("screenshots")} << true;
        QTest::newRow("both in order") << array({d(idA), s(idB)})
                                       << QStringList {QStringLiteral("downloads"), QStringLiteral("screenshots")}
                                       << true;
        // Screenshots before downloads must come back in that order, so decoding may not sort by
        // kind.
        QTest::newRow("order kept") << array({s(idB), d(idA)})
                                    << QStringList {QStringLiteral("screenshots"), QStringLiteral("downloads")} << true;
        QTest::newRow("two downloads") << array({d(idA), d(idB)}) << QStringList() << false;
        QTest::newRow("three") << array({d(idA), s(idB), d(idC)}) << QStringList() << false;
        QTest::newRow("shared root id") << array({d(idA), s(idA)}) << QStringList() << false;
        QTest::newRow("kind desktop") << array({sourceJson("desktop", idA)}) << QStringList() << false;
        QTest::newRow("no root") << QByteArray(R"([{"kind":"downloads"}])") << QStringList() << false;
        QTest::newRow("object") << QByteArray(R"({"kind":"downloads"})") << QStringList() << false;
        QTest::newRow("not json") << QByteArray("\x01\x02not json") << QStringList() << false;
    }
    void storedList()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, kinds);
        QFETCH(bool, accepted);
        const auto decoded = decodeInboxSources(json);
        QCOMPARE(decoded.has_value(), accepted);
        // A refused row ends here, as there is no list to read below.
        if (!decoded)
            return;
        QStringList got;
        for (const InboxSource &source : *decoded)
            got.append(inboxSourceKindText(source.kind));
        QCOMPARE(got, kinds);
        // What is written reads back the same.
        QCOMPARE(decodeInboxSources(encodeInboxSources(*decoded)), decoded);
        // The empty row is accepted but has no first element to look at.
        if (!decoded->isEmpty()) {
            QCOMPARE(decoded->first().root.bookmarkData, QByteArray("bm"));
            QCOMPARE(decoded->first().root.path, QStringLiteral("/home/u/D"));
        }
    }

    // The identifier is the source id in upper case without braces, then the four identity
    // numbers, then the name, joined by colons. The name comes last, so the colon in "Report:
    // 2.pdf" cannot shift another field. The first number is the largest unsigned 64-bit value;
    // printed as signed it would read -1.
    void itemIdentifier()
    {
        InboxItem item;
        item.sourceID = idA;
        item.name = QStringLiteral("Report: 2.pdf");
        item.identity = {18446744073709551615ULL, 42, -5, 999999999};
        QCOMPARE(item.id(),
            QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A:18446744073709551615:42:-5:999999999:Report: 2.pdf"));
        // The same name in another source, or a renamed file, is another item.
        InboxItem other = item;
        other.sourceID = idB;
        QVERIFY(other.id() != item.id());
        // Starts again from the original, so that the name alone differs and the source id is back
        // to idA.
        other = item;
        other.name = QStringLiteral("renamed");
        QVERIFY(other.id() != item.id() && other.identity == item.identity);
    }

    // A dataless item counts as not downloaded whatever its status says. Outside the cloud the
    // status is ignored. In the cloud only "current" and "downloaded" pass, and a missing status
    // counts as not downloaded.
    void downloaded_data()
    {
        QTest::addColumn<bool>("dataless");
        QTest::addColumn<bool>("inCloud");
        QTest::addColumn<QString>("status"); // "-" for none
        QTest::addColumn<bool>("expected");
        QTest::newRow("local") << false << false << QStringLiteral("-") << true;
        QTest::newRow("local, odd status") << false << false << QStringLiteral("notDownloaded") << true;
        QTest::newRow("placeholder, current") << true << true << QStringLiteral("current") << false;
        QTest::newRow("placeholder, local") << true << false << QStringLiteral("-") << false;
        QTest::newRow("cloud current") << false << true << QStringLiteral("current") << true;
        QTest::newRow("cloud downloaded") << false << true << QStringLiteral("downloaded") << true;
        QTest::newRow("cloud none") << false << true << QStringLiteral("-") << false;
        QTest::newRow("cloud other") << false << true << QStringLiteral("notDownloaded") << false;
    }
    void downloaded()
    {
        QFETCH(bool, dataless);
        QFETCH(bool, inCloud);
        QFETCH(QString, status);
        QFETCH(bool, expected);
        // The table column holds a plain QString, so "-" is turned into an empty optional here.
        QCOMPARE(
            inboxItemIsDownloaded(dataless, inCloud, status == u"-" ? std::nullopt : std::optional<QString>(status)),
            expected);
    }

    void sentencesNameNoOtherPlatform()
    {
        // The cast from the counter reaches each error only while the enum values run from 0 to
        // inboxErrorCount - 1 without gaps.
        for (int i = 0; i < inboxErrorCount; ++i) {
            const QString sentence = inboxErrorSentence(InboxError(i));
            QVERIFY(!sentence.isEmpty());
            QVERIFY2(!sentence.contains(u"Finder") && !sentence.contains(u"Mac"), qPrintable(sentence));
        }
        QCOMPARE(inboxErrorSentence(InboxError::cloudItem),
            QStringLiteral("This file has not been downloaded. Download it in the file manager, then refresh; Plenk "
                           "will not download it."));
    }

    void defaultFoldersFromUserDirs()
    {
        // tests/isolate gives a fresh home; the user dirs file names the folders.
        const QString home = QDir::homePath();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(config));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n");
        // Closing flushes the buffered text to disk, so the lookups below can read it.
        dirs.close();
        // The file already names Fetched, but the folder does not exist yet, so no default is
        // offered. This check has to come before the folder is made.
        QVERIFY(!inboxDefaultFolder(InboxSourceKind::downloads));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Fetched")));
        // The screenshots default is a Screenshots folder inside the pictures folder that the file
        // names, here Pics/Screenshots.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Pics/Screenshots")));
        QCOMPARE(inboxDefaultFolder(InboxSourceKind::downloads), home + QStringLiteral("/Fetched"));
        QCOMPARE(inboxDefaultFolder(InboxSourceKind::screenshots), home + QStringLiteral("/Pics/Screenshots"));
    }
};

// The model needs no window system, so a core application object is enough.
QTEST_GUILESS_MAIN(TestInboxModel)
#include "tst_inboxmodel.moc"
