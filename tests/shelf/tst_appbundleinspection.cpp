/*
 * Tests which desktop entries the personal shelf accepts, how a saved one is checked later, and
 * how it is launched. Each test builds a ShelfEntryFolders, which points the XDG variables at
 * fresh temporary folders, and places entry files there. The first table calls inspectAppBundle
 * directly; the next two tests go through PersonalShelfWorker, where makeApp yields an app that is
 * then checked or located again after its file has changed. The last test runs a real script
 * through launchDesktopEntry and reads what it wrote.
 */
#include "shelf/AppBundleInspection.h"
#include "shelf/PersonalShelfWorker.h"

#include "ShelfEntryFolders.h"

#include <QCoro/QCoroTask>

#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_AppBundleInspection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void inspect_data();
    void inspect();
    void bookmarkFollowsTheEntry_data();
    void bookmarkFollowsTheEntry();
    void locatingAgainKeepsTheId();
    void launchRunsTheEntry();
};

void tst_AppBundleInspection::initTestCase()
{
    qputenv("LANGUAGE", "de"); // names come in the user's language
}

void tst_AppBundleInspection::inspect_data()
{
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expectedError"); // -1: accepted
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedId");

    // Works only as long as the PersonalShelfError values are not negative: inspect() takes any
    // value from 0 up as an expected refusal.
    const int ok = -1;
    const QByteArray entry = ShelfEntryFolders::entry();

    QTest::newRow("accepted") << "plain" << entry << ok << "Tool"
                              << "org.example.Tool.desktop";
    // A program without a path is searched for on PATH, so a bare "sh" is enough.
    QTest::newRow("program on PATH") << "plain" << ShelfEntryFolders::entry("Tool", "sh -c true") << ok << "Tool"
                                     << "org.example.Tool.desktop";
    QTest::newRow("localised name, trimmed") << "plain" << entry + "Name[de]=  Werkzeug \n"
                                             << ok << "Werkzeug"
                                             << "org.example.Tool.desktop";
    // A name of nothing but spaces counts as none, and the file name without ".desktop" takes its
    // place.
    QTest::newRow("blank name gives the file name")
        << "plain" << ShelfEntryFolders::entry("   ") << ok << "org.example.Tool"
        << "org.example.Tool.desktop";
    // The folder below applications becomes part of the identifier, joined by a dash:
    // vendor/org.example.Tool.desktop gives vendor-org.example.Tool.desktop.
    QTest::newRow("in a subfolder") << "subfolder" << entry << ok << "Tool"
                                    << "vendor-org.example.Tool.desktop";
    // The place of the link counts, not that of its target: the target lies outside the
    // applications folders, and the entry keeps the link's path.
    QTest::newRow("link inside the folders") << "link inside" << entry << ok << "Tool"
                                             << "org.example.Tool.desktop";
    QTest::newRow("hard-linked") << "hard link" << entry << ok << "Tool"
                                 << "org.example.Tool.desktop";
    QTest::newRow("exactly the size limit") << "plain" << entry << ok << "Tool"
                                            << "org.example.Tool.desktop";
    QTest::newRow("one byte over the limit") << "plain" << entry << int(PersonalShelfError::unsupportedApp) << ""
                                             << "";
    QTest::newRow("empty file") << "plain" << QByteArray() << int(PersonalShelfError::unsupportedApp) << ""
                                << "";
    QTest::newRow("not a key file") << "plain" << QByteArray("just words\n") << int(PersonalShelfError::unsupportedApp)
                                    << ""
                                    << "";
    QTest::newRow("type link") << "plain" << QByteArray(entry).replace("Type=Application", "Type=Link")
                               << int(PersonalShelfError::unsupportedApp) << ""
                               << "";
    QTest::newRow("hidden") << "plain" << entry + "Hidden=true\n"
                            << int(PersonalShelfError::unsupportedApp) << ""
                            << "";
    QTest::newRow("missing program") << "plain" << ShelfEntryFolders::entry("Tool", "/nonexistent/program")
                                     << int(PersonalShelfError::unsupportedApp) << ""
                                     << "";
    QTest::newRow("program not executable") << "plain" << ShelfEntryFolders::entry("Tool", "@BASE@/bin/plain")
                                            << int(PersonalShelfError::unsupportedApp) << ""
                                            << "";
    QTest::newRow("white space in the id") << "spaced name" << entry << int(PersonalShelfError::unsupportedApp) << ""
                                           << "";
    // From here on it is the file's suffix or place that is wrong, which gives invalidApp. The
    // unsupportedApp rows above have a proper suffix and place, but an entry or identifier that
    // cannot be used.
    QTest::newRow("not a desktop entry name") << "wrong suffix" << entry << int(PersonalShelfError::invalidApp) << ""
                                              << "";
    QTest::newRow("outside the folders") << "outside" << entry << int(PersonalShelfError::invalidApp) << ""
                                         << "";
    // The reverse of "link inside": the target is a valid entry in the applications folder, but
    // the chosen link lies elsewhere.
    QTest::newRow("final link outside them") << "link outside" << entry << int(PersonalShelfError::invalidApp) << ""
                                             << "";
    // A link is accepted as the entry file itself but not as a folder on the way to it.
    QTest::newRow("through a linked folder") << "linked folder" << entry << int(PersonalShelfError::invalidApp) << ""
                                             << "";
    QTest::newRow("nothing there") << "none" << entry << int(PersonalShelfError::missing) << ""
                                   << "";
}

void tst_AppBundleInspection::inspect()
{
    QFETCH(QString, placement);
    QFETCH(QByteArray, body);
    QFETCH(int, expectedError);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedId);

    // Made anew for every row, so no row finds files that an earlier one left in the applications
    // folders.
    ShelfEntryFolders f;
    f.write(f.base + u"/bin/plain", "#!/bin/sh\n"); // not executable
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // The two size rows are known by their tags: both end in "limit", and the one starting with
    // "one byte" gets the extra byte. Renaming them would silently drop the padding.
    if (tag.endsWith(u"limit")) {
        const qint64 target = desktopEntrySizeLimit + (tag.startsWith(u"one byte") ? 1 : 0);
        // Filled in before measuring. Left to write(), the longer base path would replace the mark
        // after the padding was worked out and push the file past the target.
        body.replace("@BASE@", QFile::encodeName(f.base));
        // Pads with a comment line, which leaves the entry's meaning alone. The 3 covers "# " and
        // the line break: from 100 bytes to a target of 1000 it takes 897 times x, as 100 + 2 +
        // 897 + 1 = 1000.
        body += "# " + QByteArray(target - body.size() - 3, 'x') + '\n';
        QCOMPARE(body.size(), target);
    }
    // The placement "none" matches no branch below, so this path then names a file that was never
    // written.
    QString chosen = f.home + u"/org.example.Tool.desktop";
    QString expectedPath = chosen;
    if (placement == u"plain") {
        f.write(chosen, body);
    } else if (placement == u"subfolder") {
        QDir().mkpath(f.home + u"/vendor");
        chosen = expectedPath = f.write(f.home + u"/vendor/org.example.Tool.desktop", body);
    } else if (placement == u"link inside") {
        QVERIFY(QFile::link(f.write(f.outside + u"/real.desktop", body), chosen));
    } else if (placement == u"hard link") {
        f.write(chosen, body);
        // The system call is used because QFile::link makes symbolic links on Unix, and this row
        // needs a second hard link to the same file.
        QCOMPARE(
            ::link(QFile::encodeName(chosen).constData(), QFile::encodeName(f.outside + u"/copy.desktop").constData()),
            0);
    } else if (placement == u"spaced name") {
        chosen = f.write(f.home + u"/my tool.desktop", body);
    } else if (placement == u"wrong suffix") {
        chosen = f.write(f.home + u"/org.example.Tool.desktop.txt", body);
    } else if (placement == u"outside") {
        chosen = f.write(f.outside + u"/org.example.Tool.desktop", body);
    } else if (placement == u"link outside") {
        f.write(chosen, body);
        QVERIFY(QFile::link(chosen, f.outside + u"/link.desktop"));
        chosen = f.outside + u"/link.desktop";
    } else if (placement == u"linked folder") {
        f.write(f.outside + u"/org.example.Tool.desktop", body);
        QVERIFY(QFile::link(f.outside, f.home + u"/linked"));
        chosen = f.home + u"/linked/org.example.Tool.desktop";
    }

    const auto result = inspectAppBundle(chosen);
    if (expectedError >= 0) {
        QVERIFY(!result);
        QCOMPARE(int(result.error()), expectedError);
        return;
    }
    QVERIFY2(result, qPrintable(u"refused with %1"_s.arg(int(result.error()))));
    QCOMPARE(result->name, expectedName);
    QCOMPARE(result->bundleIdentifier, expectedId);
    QCOMPARE(result->path, expectedPath);
    QCOMPARE(result->iconName, u"utilities-terminal"_s);
}

void tst_AppBundleInspection::bookmarkFollowsTheEntry_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expectedError"); // -1: ready
    QTest::newRow("unchanged") << "none" << -1;
    QTest::newRow("replaced by rename") << "rename over" << -1;
    QTest::newRow("moved to another applications folder") << "move" << int(PersonalShelfError::movedApp);
    QTest::newRow("deleted") << "delete" << int(PersonalShelfError::missing);
    // The file stays where it was and only its content stops being usable, so the status asks for
    // access and reports neither a move nor a loss.
    QTest::newRow("no longer an application") << "rewrite as link type" << int(PersonalShelfError::needsAccess);
}

void tst_AppBundleInspection::bookmarkFollowsTheEntry()
{
    QFETCH(QString, change);
    QFETCH(int, expectedError);
    ShelfEntryFolders f;
    const QString path = f.write(f.home + u"/org.example.Tool.desktop", f.entry());
    const auto worker = std::make_shared<PersonalShelfWorker>(
        std::make_unique<SystemPersonalShelfProvider>(), std::make_unique<SystemPersonalShelfLauncher>());
    // Runs an event loop until the task is done, which lets the test read the result like that of
    // a plain call.
    const auto made = QCoro::waitFor(worker->makeApp(path, std::nullopt)).result;
    QVERIFY(made);
    QCOMPARE(made->app.path, path);
    QVERIFY(!made->iconData.isEmpty()); // the theme's terminal icon

    if (change == u"rename over") {
        // Replaces the entry the way many programs save: a new file under the old path, here also
        // with a new name inside. It must still count as ready. The system call is needed because
        // QFile::rename refuses to overwrite an existing file.
        f.write(f.outside + u"/new.desktop", f.entry("Tool 2"));
        QVERIFY(
            ::rename(QFile::encodeName(f.outside + u"/new.desktop").constData(), QFile::encodeName(path).constData())
            == 0);
    } else if (change == u"move") {
        // The file name stays the same, and with it the identifier, so the entry can still be
        // found in the other applications folder and is reported as moved, not missing.
        QVERIFY(QFile::rename(path, f.system + u"/org.example.Tool.desktop"));
    } else if (change == u"delete") {
        QVERIFY(QFile::remove(path));
    } else if (change == u"rewrite as link type") {
        f.write(path, QByteArray(f.entry()).replace("Type=Application", "Type=Link"));
    }
    const auto checked = QCoro::waitFor(worker->checkApp(made->app)).result;
    if (expectedError < 0) {
        QVERIFY(checked);
    } else {
        QVERIFY(!checked);
        // Compares what the user would be shown, since different errors may lead to the same
        // status. The exact error is checked as well for a moved or missing entry, but left open
        // for needsAccess.
        QCOMPARE(int(PersonalShelfAppStatus::forFailure(checked.error()).kind()),
            int(PersonalShelfAppStatus::forFailure(PersonalShelfError(expectedError)).kind()));
        if (expectedError != int(PersonalShelfError::needsAccess))
            QCOMPARE(int(checked.error()), expectedError);
    }
}

void tst_AppBundleInspection::locatingAgainKeepsTheId()
{
    ShelfEntryFolders f;
    const QString path = f.write(f.home + u"/org.example.Tool.desktop", f.entry());
    const auto worker = std::make_shared<PersonalShelfWorker>(
        std::make_unique<SystemPersonalShelfProvider>(), std::make_unique<SystemPersonalShelfLauncher>());
    PersonalShelfApp existing = QCoro::waitFor(worker->makeApp(path, std::nullopt)).result->app;

    // Identifiers compare without regard to case.
    QVERIFY(QFile::rename(path, f.system + u"/ORG.example.tool.desktop"));
    // Passing the existing app asks for the same app at a new place: it keeps its id and takes
    // over the new path, even though the file name now differs in case.
    const auto located = QCoro::waitFor(worker->makeApp(f.system + u"/ORG.example.tool.desktop", existing)).result;
    QVERIFY(located);
    QCOMPARE(located->app.id, existing.id);
    QCOMPARE(located->app.path, f.system + u"/ORG.example.tool.desktop");

    f.write(f.home + u"/other.desktop", f.entry("Other"));
    // A different identifier is refused, so an app on the shelf cannot turn into another one while
    // being located.
    const auto wrong = QCoro::waitFor(worker->makeApp(f.home + u"/other.desktop", existing)).result;
    QVERIFY(!wrong);
    QCOMPARE(wrong.error(), PersonalShelfError::wrongApp);
}

void tst_AppBundleInspection::launchRunsTheEntry()
{
    ShelfEntryFolders f;
    // The program reports whether one of Plenk's own settings reached it, then appears at once.
    const QString probe = f.write(f.base + u"/bin/probe",
        "#!/bin/sh\nprintf '%s' \"${PLENK_LAUNCH_PROBE-unset}\" > @BASE@/ran.tmp && mv @BASE@/ran.tmp @BASE@/ran\n");
    // write() does not make a file executable, and an entry whose program cannot be run is
    // refused, as the table above shows.
    QVERIFY(QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString path = f.write(f.home + u"/org.example.Probe.desktop", f.entry("Probe", "@BASE@/bin/probe"));
    // Set only around the launch and removed before the first check, so a failing check cannot
    // leave it behind in this process.
    qputenv("PLENK_LAUNCH_PROBE", "set");
    const bool launched = launchDesktopEntry(path);
    qunsetenv("PLENK_LAUNCH_PROBE");
    QVERIFY(launched);
    // The program runs in a process of its own and may finish after the launch call has returned,
    // so its output is waited for.
    QTRY_VERIFY(QFile::exists(f.base + u"/ran"));
    QFile ran(f.base + u"/ran");
    QVERIFY(ran.open(QIODevice::ReadOnly));
    // The script's ${PLENK_LAUNCH_PROBE-unset} gives "unset" only if the variable does not exist
    // at all; an empty one would give empty text and fail here.
    QCOMPARE(ran.readAll(), "unset");

    QVERIFY(!launchDesktopEntry(f.home + u"/gone.desktop"));
}

QTEST_MAIN(tst_AppBundleInspection)
#include "tst_appbundleinspection.moc"
