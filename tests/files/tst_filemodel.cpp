/*
 * Checks the plain values of the files feature: connected folders as JSON, the sentence for each
 * error, and equality of entries and identities. Decoding is all or nothing, and a stored value
 * that cannot be read yields an empty list while staying in the defaults untouched. Everything
 * runs in memory, with no real folder behind the paths.
 */
#include "files/FileModel.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QTest>

using namespace plenk;

class TestFileModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rootsDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        // The one valid object. The bad rows below are made from it by replacing a single piece of
        // text, so each fails for one reason alone.
        const QByteArray good = R"({"id":"6F1B2D3C-1111-4A2B-9C3D-0123456789AB","name":"Docs","path":"/home/u/Docs",)"
                                R"("mode":"fullAccess","bookmarkData":"AAEC"})";
        QTest::newRow("empty array") << QByteArray("[]") << 0;
        QTest::newRow("one") << "[" + good + "]" << 1;
        // Unknown keys are ignored, so a list that carries additional fields still loads.
        QTest::newRow("extra key") << QByteArray(R"([{"id":"6F1B2D3C-1111-4A2B-9C3D-0123456789AB","name":"D",)"
                                                 R"("path":"/D","mode":"readOnly","bookmarkData":"","x":1}])")
                                   << 1;
        // The first object is valid, yet the expected count is 0, not 1: one bad entry voids the
        // whole list.
        QTest::newRow("second has bad mode")
            << "[" + good + "," + QByteArray(good).replace("fullAccess", "write") + "]" << 0;
        QTest::newRow("missing key") << "[" + QByteArray(good).replace(R"("name":"Docs",)", "") + "]" << 0;
        QTest::newRow("id not a uuid") << "[" + QByteArray(good).replace("6F1B2D3C-1111", "zz") + "]" << 0;
        // An asterisk is outside the base64 alphabet. QByteArray::fromBase64 skips such characters
        // by default, so the decoder has to ask for strict checking.
        QTest::newRow("bookmark not base64") << "[" + QByteArray(good).replace("AAEC", "A*EC") + "]" << 0;
        QTest::newRow("name a number") << "[" + QByteArray(good).replace(R"("Docs")", "7") + "]" << 0;
        // A valid object without the array around it is refused, not taken as a list of one.
        QTest::newRow("object, not array") << good << 0;
        QTest::newRow("garbage") << QByteArray("[{") << 0;
    }
    void rootsDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QCOMPARE(decodeFileRoots(json).size(), count);
    }

    void rootsRoundTripAndUnreadableValueKept()
    {
        // The bookmark holds a zero byte, so its length is given; as a C string it would end up
        // empty. The second root covers non-ASCII text and an empty bookmark.
        const QList<FileRoot> roots {{QUuid::createUuid(), QStringLiteral("Docs"), QStringLiteral("/a/Docs"),
                                         FileAccessMode::readOnly, QByteArray("\x00\x01\xff", 3)},
            {QUuid::createUuid(), QStringLiteral("Ünï"), QStringLiteral("/b/Ünï"), FileAccessMode::fullAccess, {}}};
        QCOMPARE(decodeFileRoots(encodeFileRoots(roots)), roots);

        auto defaults = platform::UserDefaults::inMemory();
        const QString key = QString::fromLatin1(filesRootsKey);
        QVERIFY(readFileRoots(*defaults).isEmpty());
        // Valid JSON whose element is not an object. Reading must give an empty list and leave the
        // bytes as they are, since clearing them would destroy what the user had stored.
        defaults->setValue(key, QByteArray("[1]"));
        QVERIFY(readFileRoots(*defaults).isEmpty());
        QCOMPARE(defaults->dataValue(key), QByteArray("[1]"));
        // A value of the wrong type, text where bytes are expected, also reads as no roots.
        defaults->setValue(key, QStringLiteral("not data"));
        QVERIFY(readFileRoots(*defaults).isEmpty());
        defaults->setValue(key, encodeFileRoots(roots));
        QCOMPARE(readFileRoots(*defaults), roots);
    }

    void sentences()
    {
        QSet<QString> seen;
        // Relies on the error values running from 0 to filesErrorCount - 1 without gaps.
        for (int i = 0; i < filesErrorCount; ++i) {
            const QString sentence = filesErrorSentence(FilesError(i));
            QVERIFY(!sentence.isEmpty());
            QVERIFY2(!sentence.contains(QStringLiteral("Finder")) && !sentence.contains(QStringLiteral("Mac")),
                qPrintable(sentence));
            seen.insert(sentence);
        }
        // The set drops repeats, so equal sizes mean that no two errors share a sentence.
        QCOMPARE(seen.size(), filesErrorCount);
        QVERIFY(filesErrorSentence(FilesError::tooManyItems).contains(QStringLiteral("500 items")));
        QCOMPARE(filesErrorSentence(FilesError::openFailed),
            QStringLiteral(
                "The system could not open this item in its usual app. Try revealing it in the file manager."));
        QCOMPARE(filesErrorSentence(FilesError::contextChanged),
            QStringLiteral("The open folder changed while this action was waiting. Choose the items again in the "
                           "current folder."));
        // A failure that wraps a files error shows that error's own sentence.
        QCOMPARE(FileFailure::files(FilesError::collision).message(), filesErrorSentence(FilesError::collision));
    }

    void valueEquality()
    {
        const FileItemIdentity a {1, 2, 3, 4};
        FileItemIdentity b = a;
        // Differs from the original in the birth nanoseconds alone, 5 against 4. Ignoring that
        // field would let a replaced file pass for the old one.
        b.birthNanoseconds = 5;
        QVERIFY(a != b);
        FileEntry e1 {QUrl::fromLocalFile(QStringLiteral("/x")), QStringLiteral("x"), FileEntry::Kind::file, 1, {},
            false, a, true};
        FileEntry e2 = e1;
        // Equality covers more than the URL: two entries for the same place differ when one of
        // their other fields does.
        e2.isDownloaded = false;
        QVERIFY(e1 != e2);
        QCOMPARE(e1.url, e2.url);
    }
};

QTEST_GUILESS_MAIN(TestFileModel)
#include "tst_filemodel.moc"
