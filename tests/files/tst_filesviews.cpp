/*
 * Tests two widgets: the strip that states a folder's access, and the bridge that turns keys and
 * clicks on the file list into rename, preview and focus reports. init() builds a new window
 * before each test and data row, with a list, a text field and a host widget for the bridge, whose
 * callbacks feed counters in the test class. A counting list shows whether a key was swallowed or
 * passed on. Focus tests need the window active first, and reports may arrive late, so they are
 * polled for.
 */
#include "files/views/FilesAccessSummary.h"
#include "files/views/FilesListKeyboardBridge.h"
#include "ui/views/SymbolView.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace plenk;

namespace {

class CountingList final : public QListWidget {
public:
    // Key presses that reached the list itself. A press the bridge swallowed never gets here.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // keyClick presses the modifier keys first; those are not the key under test.
        const QList<int> modifierKeys {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta};
        if (!modifierKeys.contains(event->key()))
            ++keys;
        QListWidget::keyPressEvent(event);
    }
};

} // namespace

class TestFilesViews : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    // List, field and bridge belong to the window. cleanup() leaves these pointers dangling until
    // the next init() sets them again.
    CountingList *m_list = nullptr;
    QLineEdit *m_field = nullptr;
    FilesListKeyboardBridge *m_bridge = nullptr;
    int m_renames = 0;
    int m_previews = 0;
    // Every focus report in order. Showing the window may already add some, so tests look at the
    // newest value or at growth, not at a fixed total.
    QList<bool> m_focus;

    // Qt gives keyboard focus to widgets of the active window, so the tests cannot begin until
    // activation has gone through.
    void activate()
    {
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private Q_SLOTS:
    void summary_data()
    {
        QTest::addColumn<FileAccessMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("read only") << FileAccessMode::readOnly << "Read-only"
                                   << "eye";
        QTest::newRow("full") << FileAccessMode::fullAccess << "Full access"
                              << "folder.badge.gearshape";
    }
    void summary()
    {
        QFETCH(FileAccessMode, mode);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        const FileRoot root {QUuid::createUuid(), QStringLiteral("Docs"), QStringLiteral("/home/u/Docs"), mode, {}};
        FilesAccessSummary strip(root);
        QCOMPARE(strip.objectName(), QStringLiteral("files.pinnedAccess"));
        QCOMPARE(strip.titleLabel()->text(), title);
        QCOMPARE(strip.symbolView()->symbol(), symbol);
        // The accessible name joins mode and path, so a screen reader speaks both at once.
        QCOMPARE(strip.accessibleName(), title + QStringLiteral(". Connected folder: /home/u/Docs"));
        QVERIFY(strip.pathLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void longPathWraps()
    {
        // 287 characters: 8 for the prefix, 240 for forty names and 39 for the slashes between
        // them.
        const QString path = QStringLiteral("/home/u/") + QStringList(40, QStringLiteral("folder")).join(u'/');
        FilesAccessSummary strip({QUuid::createUuid(), QStringLiteral("x"), path, FileAccessMode::readOnly, {}});
        // heightForWidth() is negative when a widget has no height that depends on its width; 200
        // then serves.
        strip.resize(400, strip.heightForWidth(400) > 0 ? strip.heightForWidth(400) : 200);
        strip.show();
        // A path this long must not force the strip, and with it the window, to grow as wide as
        // the text.
        QVERIFY(strip.minimumSizeHint().width() < 400);
        QVERIFY(strip.pathLabel()->wordWrap());
        // At 200 pixels the text needs more lines than at 2000, which shows that the wrapping
        // really works and is not merely switched on.
        QVERIFY(strip.pathLabel()->heightForWidth(200) > strip.pathLabel()->heightForWidth(2000));
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_list = new CountingList;
        m_list->setObjectName(QStringLiteral("files.list"));
        for (int i = 0; i < 3; ++i)
            m_list->addItem(QStringLiteral("item %1").arg(i));
        m_field = new QLineEdit;
        layout->addWidget(m_list);
        layout->addWidget(m_field);
        // The bridge receives this widget and not the list. Its window is what ties the two
        // together, as leavingTheWindowReportsNoFocus() shows.
        auto *host = new QWidget;
        layout->addWidget(host);
        m_bridge = new FilesListKeyboardBridge(host);
        m_bridge->isEnabled = true;
        m_renames = m_previews = 0;
        m_focus.clear();
        // The callbacks are in place before activate(), so reports caused by showing the window
        // are recorded too.
        m_bridge->onRename = [this] { ++m_renames; };
        m_bridge->onPreview = [this] { ++m_previews; };
        m_bridge->onFocusChange = [this](bool f) { m_focus.append(f); };
        activate();
    }
    // Deletes the window and with it the host and bridge, so no bridge from an earlier test is
    // left to act on later keys.
    void cleanup() { m_window.reset(); }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("renames");
        QTest::addColumn<int>("previews");
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << 1 << 0;
        // The keypad flag belongs to the key and is not a held modifier, so this counts as plain
        // Return. The four rows with a real modifier must do nothing.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << 0 << 1;
        QTest::newRow("shift return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0 << 0;
        QTest::newRow("control space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << 0 << 0;
        QTest::newRow("alt return") << int(Qt::Key_Return) << int(Qt::AltModifier) << 0 << 0;
        QTest::newRow("meta space") << int(Qt::Key_Space) << int(Qt::MetaModifier) << 0 << 0;
        QTest::newRow("other key") << int(Qt::Key_Down) << 0 << 0 << 0;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, renames);
        QFETCH(int, previews);
        m_list->setFocus();
        // With no report yet the index is -1 and value() gives false, so the wait goes on without
        // reading outside the list.
        QTRY_COMPARE(m_focus.value(m_focus.size() - 1), true);
        QTest::keyClick(m_list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_renames, renames);
        QCOMPARE(m_previews, previews);
        const bool swallowed = renames + previews > 0;
        // A key that caused an action must not reach the list as well, or it would act twice.
        // Other keys must arrive once: Down still moves the selection.
        QCOMPARE(m_list->keys, swallowed ? 0 : 1);
    }

    void heldSpaceActsOnce()
    {
        m_list->setFocus();
        QTRY_COMPARE(m_focus.value(m_focus.size() - 1), true);
        for (int i = 0; i < 4; ++i) {
            // The last argument marks auto-repeat: the first press is fresh, and the three after
            // it are what holding the key down sends.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), i > 0);
            QApplication::sendEvent(m_list, &press);
        }
        QCOMPARE(m_previews, 1);
        // The repeats do nothing but are still swallowed; passed on, they would act on the list's
        // selection.
        QCOMPARE(m_list->keys, 0);
    }

    void textFieldKeepsItsKeys()
    {
        m_field->setFocus();
        QTest::keyClick(m_field, Qt::Key_Space);
        QTest::keyClick(m_field, Qt::Key_Return);
        // The space was typed as text, and Return neither changed the field nor started a rename.
        QCOMPARE(m_field->text(), QStringLiteral(" "));
        QCOMPARE(m_previews + m_renames, 0);
    }

    void modalOrDisabledTakesNothing()
    {
        m_list->setFocus();
        QTRY_COMPARE(m_focus.value(m_focus.size() - 1), true);
        m_bridge->isEnabled = false;
        QTest::keyClick(m_list, Qt::Key_Space);
        QCOMPARE(m_previews, 0);
        // A disabled bridge reports no focus although the list still has it in Qt's sense.
        QTRY_COMPARE(m_focus.last(), false);
        m_bridge->isEnabled = true;
        // On the stack, yet a child of the window. It is destroyed at the end of this method,
        // before cleanup() deletes the window, so it is not deleted twice.
        QDialog dialog(m_window.get());
        dialog.setModal(true);
        dialog.show();
        // Asked straight after show(), with no event loop turn between, so the answer has to take
        // the modal dialog into account at once.
        QVERIFY(!m_bridge->listHasFocus());
        QTRY_COMPARE(m_focus.last(), false);
        QVERIFY(!m_list->property("emphasised").toBool());
    }

    void clickOnARowFocusesTheList()
    {
        m_field->setFocus();
        // The fallback is true here, the opposite of the awaited value, so an empty list of
        // reports is not mistaken for a report of lost focus.
        QTRY_COMPARE(m_focus.value(m_focus.size() - 1, true), false);
        const QRect row = m_list->visualItemRect(m_list->item(1));
        m_list->setFocusPolicy(Qt::TabFocus); // a click alone would not focus it: only the bridge does
        // Below the last row: nothing.
        const QPoint empty(5, m_list->viewport()->height() - 3);
        // Makes sure the point really lies below the three rows; otherwise the next click would
        // test the wrong case.
        QVERIFY(!m_list->indexAt(empty).isValid());
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, empty);
        // Gives a delayed focus change the chance to happen before the check that none did.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), m_field);
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_COMPARE(QApplication::focusWidget(), m_list);
        QTRY_COMPARE(m_focus.last(), true);
    }

    void leavingTheWindowReportsNoFocus()
    {
        m_list->setFocus();
        QTRY_COMPARE(m_focus.value(m_focus.size() - 1), true);
        const qsizetype before = m_focus.size();
        QWidget other;
        QWidget *host = qobject_cast<QWidget *>(m_bridge->parent());
        // Moves the host, and the bridge inside it, to another window, while the list stays behind
        // with its focus.
        host->setParent(&other);
        // Exactly one more report: losing the window is announced once, not repeated.
        QTRY_COMPARE(m_focus.size(), before + 1);
        QCOMPARE(m_focus.last(), false);
        QCOMPARE(m_bridge->observedWindow(), &other);
        // The list still receives this key, but the bridge now watches the other window and must
        // not act on it.
        QTest::keyClick(m_list, Qt::Key_Space);
        QCOMPARE(m_previews, 0);
        // Gives the host back before the local window is destroyed, which would delete host and
        // bridge along with it.
        host->setParent(m_window.get());
    }
};

QTEST_MAIN(TestFilesViews)
#include "tst_filesviews.moc"
