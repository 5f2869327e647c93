/*
 * Makes bookmarks for real files in a temporary folder and checks that the encoded form decodes to
 * an equal bookmark, that damaged bytes are refused, and that a bookmark recognises its own file.
 * The file has to exist before create is called, as a missing path gives ENOENT. The identity test
 * keeps one bookmark and changes what lies at its path, going from same to changed to missing.
 */
#include "platform/FileBookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk::platform;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class tst_FileBookmark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsAndRefusesOtherBytes();
    void identity();
};

void tst_FileBookmark::roundTripsAndRefusesOtherBytes()
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/item";
    writeFile(path, "x");
    const auto bookmark = FileBookmark::create(path, FileBookmark::Access::readOnly);
    QVERIFY(bookmark);
    QCOMPARE(FileBookmark::decode(bookmark->encode()), bookmark);
    QCOMPARE(FileBookmark::create(dir.path() + u"/none", FileBookmark::Access::readOnly).error(), ENOENT);
    QVERIFY(!FileBookmark::decode(QByteArray()));
    QVERIFY(!FileBookmark::decode(QByteArray("not a bookmark")));
    QVERIFY(!FileBookmark::decode(bookmark->encode().chopped(1)));
}

void tst_FileBookmark::identity()
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/item";
    writeFile(path, "x");
    const auto bookmark = FileBookmark::create(path, FileBookmark::Access::readOnly);
    QVERIFY(bookmark);
    QCOMPARE(bookmark->checkIdentity(), FileBookmark::Identity::same);
    // WriteOnly truncates the existing file, so its size and contents change while its inode
    // stays.
    writeFile(path, "rewritten in place");
    QCOMPARE(bookmark->checkIdentity(), FileBookmark::Identity::same);
    // A file renamed over the path is another item.
    writeFile(dir.path() + u"/next", "y");
    // QFile::rename does not overwrite, so the old file goes first. It still existed when the new
    // one was written, so the two cannot share an inode number.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(dir.path() + u"/next", path));
    QCOMPARE(bookmark->checkIdentity(), FileBookmark::Identity::changed);
    QVERIFY(QFile::remove(path));
    QCOMPARE(bookmark->checkIdentity(), FileBookmark::Identity::missing);
}

QTEST_GUILESS_MAIN(tst_FileBookmark)
#include "tst_filebookmark.moc"
