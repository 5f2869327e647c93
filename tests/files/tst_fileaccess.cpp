/*
 * Checks path containment, item names, item URLs and directory identity on a real tree of folders,
 * symbolic links and hard links. The tree is built once and shared, so a test that changes it has
 * to put it back. Outcomes of the containment check are turned into short texts, so that success,
 * the module's own errors and system errors fit in one table column.
 */
#include "files/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;

// Lets the options be used as a test data column. The macro has to stand outside any namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(plenk::ContainmentOptions)

namespace {

// Expected: "ok", "ok-missing", a FilesError number as text, or "errno:N".
QString describe(const FilesResult<ContainedItem> &result)
{
    if (result)
        return result->exists ? QStringLiteral("ok") : QStringLiteral("ok-missing");
    // For a system error the errno value is what counts, so the kind is checked before the
    // module's own error is read.
    if (result.error().kind == FileFailure::Kind::posix)
        return QStringLiteral("errno:%1").arg(result.error().posixError);
    return QString::number(int(result.error().error));
}

QString code(FilesError error)
{
    return QString::number(int(error));
}

} // namespace

// The small helpers take paths relative to the base folder. A failed check inside one of them
// records the failure but returns only from the helper, not from its caller.
class TestFileAccess : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Canonical path of the temporary folder, set once in initTestCase() and used to build the
    // paths in the tree.
    QString m_base;

    void make(const QString &relative) { QVERIFY(QDir().mkpath(m_base + u'/' + relative)); }
    void write(const QString &relative)
    {
        QFile file(m_base + u'/' + relative);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    void link(const QString &target, const QString &relative)
    {
        // The target is stored in the link as given, so a relative one is resolved from the folder
        // the link is in.
        QCOMPARE(::symlink(target.toUtf8().constData(), (m_base + u'/' + relative).toUtf8().constData()), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A symbolic link anywhere above the root makes the containment check fail, so one in the
        // system's temporary path has to be resolved first.
        m_base = QDir(m_dir.path()).canonicalPath();
        make(QStringLiteral("R/a/b"));
        make(QStringLiteral("R2"));
        make(QStringLiteral("outside/inner"));
        make(QStringLiteral("real"));
        make(QStringLiteral("real/R"));
        write(QStringLiteral("R/a/file"));
        write(QStringLiteral("R/a/b/deep"));
        write(QStringLiteral("outside/secret"));
        link(m_base + QStringLiteral("/outside"), QStringLiteral("R/linkdir"));
        link(m_base + QStringLiteral("/outside/secret"), QStringLiteral("R/a/b/link-out"));
        // Points to R/a/file, beside it and inside the root, unlike the other two links below R,
        // which lead outside.
        link(QStringLiteral("file"), QStringLiteral("R/a/link-in"));
        // Makes L/R another way to the existing folder real/R, for the case where the link lies
        // above the root.
        link(m_base + QStringLiteral("/real"), QStringLiteral("L"));
        QCOMPARE(::link((m_base + QStringLiteral("/outside/secret")).toUtf8().constData(),
                     (m_base + QStringLiteral("/R/hard")).toUtf8().constData()),
            0);
    }

    void containment_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<ContainmentOptions>("options");
        QTest::addColumn<QString>("expected");
        const QString R = QStringLiteral("R");
        QTest::newRow("item") << R << "R/a/file" << containItem << "ok";
        QTest::newRow("deep item") << R << "R/a/b/deep" << containItem << "ok";
        QTest::newRow("folder") << R << "R/a/b" << containFolder << "ok";
        QTest::newRow("root as folder") << R << "R" << containFolder << "ok";
        // The root may be opened as a folder, as in the row before, but is refused as an item.
        QTest::newRow("root as item") << R << "R" << containItem << code(FilesError::rootMutation);
        // The two ".." lead from R/a up to the base folder and from there into "outside", although
        // the path text begins with the root.
        QTest::newRow("dot dot out") << R << "R/a/../../outside/secret" << containItem << code(FilesError::outsideRoot);
        QTest::newRow("dot dot in") << R << "R/a/../a/file" << containItem << "ok";
        // "R2" begins with the characters of "R", so the comparison has to stop at whole path
        // components.
        QTest::newRow("sibling R2") << R << "R2" << containFolder << code(FilesError::outsideRoot);
        QTest::newRow("linked folder") << R << "R/linkdir/secret" << containItem << code(FilesError::linkTraversal);
        QTest::newRow("link out last") << R << "R/a/b/link-out" << containItem << code(FilesError::linkTraversal);
        // Refused although its target is inside the root: it is the link itself that counts,
        // wherever it leads.
        QTest::newRow("link in last") << R << "R/a/link-in" << containItem << code(FilesError::linkTraversal);
        QTest::newRow("link as new item's parent")
            << R << "R/linkdir/new" << containNewItem << code(FilesError::linkTraversal);
        // A hard link is an ordinary directory entry with nothing to follow, so it passes, even
        // though the same file also has a name outside the root.
        QTest::newRow("hard link is an item") << R << "R/hard" << containItem << "ok";
        QTest::newRow("file as folder") << R << "R/a/file" << containFolder << code(FilesError::unavailable);
        QTest::newRow("through a file") << R << "R/a/file/x" << containItem << code(FilesError::unavailable);
        QTest::newRow("new item") << R << "R/a/new" << containNewItem << "ok-missing";
        QTest::newRow("new existing") << R << "R/a/file" << containNewItem << "ok";
        // Only the last component of a new item may be missing. A missing parent is reported as
        // the system's own error.
        QTest::newRow("missing parent") << R << "R/none/new" << containNewItem
                                        << QStringLiteral("errno:%1").arg(ENOENT);
        QTest::newRow("missing item") << R << "R/none" << containItem << QStringLiteral("errno:%1").arg(ENOENT);
        QTest::newRow("root under link") << "L/R"
                                         << "L/R/x" << containNewItem << code(FilesError::linkTraversal);
        QTest::newRow("root is a link") << "R/linkdir"
                                        << "R/linkdir/secret" << containItem << code(FilesError::linkTraversal);
    }
    void containment()
    {
        QFETCH(QString, root);
        QFETCH(QString, candidate);
        QFETCH(ContainmentOptions, options);
        QFETCH(QString, expected);
        const auto result = containedURL(
            QUrl::fromLocalFile(m_base + u'/' + candidate), QUrl::fromLocalFile(m_base + u'/' + root), options);
        QCOMPARE(describe(result), expected);
        // A new item that doesn't exist yet has no identity to compare, so it is left out here.
        if (result && result->exists) {
            // The descriptors lead to the item checked: its identity at (parent, name).
            const auto viaParent = statAt(result->parent.get(), result->name);
            // The parent descriptor can be absent even on success; there is then nothing to look
            // the name up in.
            if (result->parent.valid()) {
                QVERIFY(viaParent);
                QCOMPARE(viaParent->identity, result->stat.identity);
            }
        }
    }

    void candidateOutsideUrlForms()
    {
        const QUrl root = QUrl::fromLocalFile(m_base + QStringLiteral("/R"));
        // Only local file URLs can be inside the root, whatever their path looks like.
        QCOMPARE(describe(containedURL(QUrl(QStringLiteral("https://x/R/a")), root, containItem)),
            code(FilesError::outsideRoot));
        // A C string would end at the NUL and name the existing folder R/a, so the path must be
        // refused before it reaches a system call.
        QCOMPARE(describe(containedURL(
                     QUrl::fromLocalFile(m_base + QStringLiteral("/R/a") + QChar(0) + u'b'), root, containNewItem)),
            code(FilesError::outsideRoot));
    }

    // These paths are not part of the test tree; the expected answers follow from the path text
    // alone.
    void sameOrInside_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        QTest::newRow("self") << "/u/Docs"
                              << "/u/Docs" << true;
        QTest::newRow("child") << "/u/Docs/x"
                               << "/u/Docs" << true;
        QTest::newRow("prefix sibling") << "/u/Docs2"
                                        << "/u/Docs" << false;
        QTest::newRow("parent") << "/u"
                                << "/u/Docs" << false;
        // The root folder already ends in a slash, so adding another before comparing would match
        // nothing.
        QTest::newRow("root folder") << "/anything"
                                     << "/" << true;
        // Resolves to /u/Docs2, which is a sibling and not a child.
        QTest::newRow("dot dot") << "/u/Docs/../Docs2"
                                 << "/u/Docs" << false;
    }
    void sameOrInside()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QCOMPARE(isSameOrInside(QUrl::fromLocalFile(candidate), QUrl::fromLocalFile(folder)), inside);
    }

    void itemNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("blank") << "" << false;
        // White space alone is no name, yet spaces around other characters are valid and kept, as
        // the row "spaces kept" shows.
        QTest::newRow("one space") << " " << false;
        QTest::newRow("newline only") << "\n" << false;
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("left-to-right mark") << QStringLiteral("a\u200Eb") << false;
        // Half of a surrogate pair has no UTF-8 form, so it could not be turned into a file name
        // faithfully.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
        QTest::newRow("space dot") << " ." << true;
        QTest::newRow("dot inside") << "a.b" << true;
        QTest::newRow("leading dot") << ".hidden" << true;
        QTest::newRow("spaces kept") << " a " << true;
        // 300 letters of two bytes each make 600 bytes, more than common file systems take. Length
        // is not part of this check and is left to the system.
        QTest::newRow("long") << QString(300, u'é') << true;
    }
    void itemNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        const auto result = validateItemName(name);
        QCOMPARE(bool(result), valid);
        if (!result)
            QVERIFY(result.error().is(FilesError::invalidName));
    }

    // A listing makes its items' URLs from a copy of the folder's: they must equal urlForPath's
    // in every form, whatever a name holds.
    void itemUrls_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QString printable;
        // Covers the 95 printable ASCII characters from space to tilde, less the slash, which
        // can't occur in a name.
        for (char16_t c = 0x20; c < 0x7f; ++c)
            if (c != u'/')
                printable.append(QChar(c));
        QTest::newRow("plain") << "/tmp/R"
                               << "file-1.txt";
        QTest::newRow("every printable") << "/tmp/R" << printable;
        // The percent sign is part of the file name. If "%41" were taken as an escape, the URL
        // would lead to a file with "A" in its place.
        QTest::newRow("well-formed escapes") << "/tmp/R"
                                             << "a%41%2F";
        QTest::newRow("stray percents") << "/tmp/R"
                                        << "%41%2F%%zz%";
        QTest::newRow("query and fragment") << "/tmp/R"
                                            << "?a=b#c";
        QTest::newRow("controls") << "/tmp/R"
                                  << "a\tb\x7f\x01";
        QTest::newRow("non-ASCII") << "/tmp/R" << QStringLiteral("caf\u00e9 \u200e\U0001F600");
        QTest::newRow("folder with specials") << "/tmp/a b%20c#d"
                                              << "x y";
        QTest::newRow("root folder") << "/"
                                     << "etc";
        // A path with two leading slashes could be read as a host name followed by a path.
        QTest::newRow("two leading slashes") << "//host"
                                             << "x";
    }
    void itemUrls()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        // The root folder already ends in its separator; adding one would give "//etc" instead of
        // "/etc".
        const QString path = (folder == u"/" ? folder : folder + u'/') + name;
        const QUrl made = ItemUrlMaker(folder)(path);
        const QUrl expected = urlForPath(path);
        // Equality alone could hide a difference in how the two URLs were encoded, so each form a
        // caller may ask for is compared as well.
        QCOMPARE(made, expected);
        QCOMPARE(made.toString(QUrl::FullyEncoded), expected.toString(QUrl::FullyEncoded));
        QCOMPARE(made.toString(QUrl::PrettyDecoded), expected.toString(QUrl::PrettyDecoded));
        QCOMPARE(made.toLocalFile(), expected.toLocalFile());
        QCOMPARE(made.fileName(), expected.fileName());
        QCOMPARE(made.isValid(), expected.isValid());
    }

    void identityAndDirectoryChecks()
    {
        const QUrl folder = QUrl::fromLocalFile(m_base + QStringLiteral("/R/a"));
        // The descriptor stays open through the whole test and keeps referring to this folder,
        // even after it is renamed.
        const auto fd = openDirectoryNoFollow(folder, true);
        QVERIFY(fd);
        QVERIFY(verifyDirectoryUnchanged(folder, fd->get()));
        QVERIFY(itemIdentity(QUrl::fromLocalFile(m_base + QStringLiteral("/R/a/link-in")))
                    .error()
                    .is(FilesError::linkTraversal));
        // Here a missing item counts as stale, while containedURL() passes on ENOENT for one.
        QVERIFY(
            itemIdentity(QUrl::fromLocalFile(m_base + QStringLiteral("/R/none"))).error().is(FilesError::staleItem));
        // The folder R is real, but the path to it goes through the link L, which is refused as
        // well.
        QVERIFY(openDirectoryNoFollow(QUrl::fromLocalFile(m_base + QStringLiteral("/L/R")), false)
                    .error()
                    .is(FilesError::linkTraversal));
        // The folder swapped for another under the same path.
        QVERIFY(QDir().rename(m_base + QStringLiteral("/R/a"), m_base + QStringLiteral("/R/a-moved")));
        // The moved folder still exists, so the new one can't be given its identity and the check
        // is bound to see two different folders.
        QVERIFY(QDir().mkdir(m_base + QStringLiteral("/R/a")));
        QVERIFY(verifyDirectoryUnchanged(folder, fd->get()).error().is(FilesError::changedParent));
        // Puts the original folder back, since the later test reads R/a/file from the shared tree.
        QVERIFY(QDir().rmdir(m_base + QStringLiteral("/R/a")));
        QVERIFY(QDir().rename(m_base + QStringLiteral("/R/a-moved"), m_base + QStringLiteral("/R/a")));
    }

    void entries()
    {
        const auto file = readEntry(QUrl::fromLocalFile(m_base + QStringLiteral("/R/a/file")));
        QVERIFY(file);
        QCOMPARE(file->kind, FileEntry::Kind::file);
        // The helper that builds the tree writes a single byte into each file.
        QCOMPARE(file->size, 1);
        QVERIFY(file->identity);
        const auto link = readEntry(QUrl::fromLocalFile(m_base + QStringLiteral("/R/a/link-in")));
        // The link leads to a regular file, so this kind shows that the link itself is described
        // and not its target.
        QCOMPARE(link->kind, FileEntry::Kind::link);
        QVERIFY(!link->size);
        const QString fifo = m_base + QStringLiteral("/R/fifo");
        // A named pipe is neither file, folder nor link, and must be refused instead of being
        // listed as one of them. It is removed again afterwards to leave the tree as it was.
        QCOMPARE(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
        QVERIFY(readEntry(QUrl::fromLocalFile(fifo)).error().is(FilesError::unsupportedItem));
        ::unlink(fifo.toUtf8().constData());
        const auto hidden = readEntry(QUrl::fromLocalFile(m_base + QStringLiteral("/R")));
        QCOMPARE(hidden->kind, FileEntry::Kind::folder);
        QVERIFY(!hidden->isHidden);
    }
};

// The tests need only a core application, so they also run where there is no display.
QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"
