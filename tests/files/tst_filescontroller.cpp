/*
 * Checks the controller's starting values, its reading of stored folders at construction, and when
 * its change signals fire. The stored list has to be in the defaults before the controller is
 * made.
 */
#include "files/FilesController.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

using namespace plenk;

namespace {

// Each call makes a new id, so two roots with the same name still differ.
FileRoot root(const QString &name)
{
    return {QUuid::createUuid(), name, QStringLiteral("/folders/") + name, FileAccessMode::readOnly, "b"};
}

} // namespace

class TestFilesController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshState()
    {
        auto defaults = platform::UserDefaults::inMemory();
        FilesController controller(*defaults);
        QVERIFY(controller.roots().isEmpty());
        QVERIFY(!controller.selectedRootID() && !controller.selectedRoot());
        QCOMPARE(controller.sort(), FileSort::name);
        QVERIFY(controller.sortAscending());
        QVERIFY(!controller.showHidden());
        QVERIFY(controller.query().isEmpty());
        QVERIFY(!controller.isBusy() && !controller.isListing());
    }

    void rootsReadAtCreationAndSelection()
    {
        auto defaults = platform::UserDefaults::inMemory();
        const QList<FileRoot> stored {root(QStringLiteral("a")), root(QStringLiteral("b"))};
        defaults->setValue(QString::fromLatin1(filesRootsKey), encodeFileRoots(stored));
        FilesController controller(*defaults);
        QCOMPARE(controller.roots(), stored);

        QSignalSpy rootsSpy(&controller, &FilesController::rootsChanged);
        QSignalSpy selectionSpy(&controller, &FilesController::selectedRootIDChanged);
        controller.setSelectedRootID(stored[1].id);
        QCOMPARE(controller.selectedRoot(), stored[1]);
        // Setting the same id again must be silent: the spy still counts one signal after two
        // calls.
        controller.setSelectedRootID(stored[1].id);
        QCOMPARE(selectionSpy.size(), 1);
        // An equal list is no change and sends no signal.
        controller.setRoots(stored);
        QCOMPARE(rootsSpy.size(), 0);
        controller.setRoots({stored[0]});
        QCOMPARE(rootsSpy.size(), 1);
        // The selected folder is gone from the list, but its id stays. selectedRoot() therefore
        // comes back empty while selectedRootID() still names it, and callers must cope with that
        // pair.
        QVERIFY(!controller.selectedRoot());
        QCOMPARE(controller.selectedRootID(), stored[1].id);
    }
};

QTEST_GUILESS_MAIN(TestFilesController)
#include "tst_filescontroller.moc"
