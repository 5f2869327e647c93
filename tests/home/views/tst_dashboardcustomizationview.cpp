/*
 * Drives the card chooser through its buttons, check boxes and keys, and checks what reaches the
 * layout and which sound cues play. Each test builds its own Rig, which joins an in-memory store,
 * a recording sound backend, the layout and the view. Cues and layout changes land in one shared
 * log, so comparing that log proves their order as well as their number. Tests clear the log after
 * any setup whose entries they don't want to see.
 */
#include "home/views/DashboardCustomizationView.h"

#include "HomeInputs.h"
#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"

#include <QCheckBox>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The order of the members matters. The log comes before the sound service, whose backend writes
// to it through a pointer, and the view comes last, so it is destroyed before the layout, the
// sound service and its parent window.
struct Rig {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    QStringList log;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<DashboardLayout> layout;
    QWidget window;
    ui::Environment environment;
    std::unique_ptr<DashboardCustomizationView> view;

    explicit Rig(bool compact = false)
    {
        sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&log));
        layout = std::make_unique<DashboardLayout>(defaults.get());
        // Every change of the layout lands in the same log as the cues, to see which came first.
        QObject::connect(
            layout.get(), &DashboardLayout::layoutChanged, layout.get(), [this] { log.append(u"layout"_s); });
        // Set before the view is built, so the view finds the right mode from the start; sheetSize
        // reads its size without ever showing it.
        environment.setCompactLayout(compact);
        environment.attachTo(&window);
        view = std::make_unique<DashboardCustomizationView>(*layout, *sound, &window);
        // Drops whatever was logged during construction, so each test starts from an empty log.
        log.clear();
    }
    // Ends the program when the name is not found, so callers can use the result without a null
    // check.
    template<typename T = QAbstractButton> T *find(const QString &name) const
    {
        auto *widget = view->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    // The rows' titles in the order they are laid out, top to bottom.
    [[nodiscard]] QStringList listed() const
    {
        // findChildren follows the object tree, which need not match the layout after a move, so
        // the boxes are sorted by their row's index. This relies on each box being a direct child
        // of its row, and on the row's parent owning the layout.
        QList<QCheckBox *> boxes = view->findChildren<QCheckBox *>();
        const auto place = [](QCheckBox *box) {
            QWidget *row = box->parentWidget();
            return row->parentWidget()->layout()->indexOf(row);
        };
        std::sort(boxes.begin(), boxes.end(), [&](QCheckBox *a, QCheckBox *b) { return place(a) < place(b); });
        QStringList titles;
        for (QCheckBox *box : boxes)
            titles.append(box->text());
        return titles;
    }
    // Keeps the played cues and the layout changes in their logged order and drops any other entry
    // of the backend.
    [[nodiscard]] QStringList cues() const
    {
        QStringList played;
        for (const QString &entry : log) {
            if (entry.startsWith(u"play(") || entry == u"layout")
                played.append(entry);
        }
        return played;
    }
};

} // namespace

class tst_DashboardCustomizationView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }
    void defaultList();
    void sheetSize_data();
    void sheetSize();
    void toggleCuesThenActs_data() { addInputRows(); }
    void toggleCuesThenActs();
    void moveCuesThenActs_data() { addInputRows(); }
    void moveCuesThenActs();
    void restoreAlwaysRewrites();
    void closingPlaysNothing_data();
    void closingPlaysNothing();
    void mutedStillActs();
};

void tst_DashboardCustomizationView::defaultList()
{
    Rig rig;
    rig.view->show();
    QCOMPARE(
        rig.listed(), (QStringList {u"Focus"_s, u"Sounds"_s, u"Your computer"_s, u"Quick note"_s, u"App shelf"_s}));
    // Today is not offered here, although it holds a place in the stored order; see
    // moveCuesThenActs.
    QVERIFY(!rig.view->findChild<QCheckBox *>(u"dashboard.toggle.today"_s));
    for (const auto &[name, on] : {std::pair {u"focus"_s, true}, {u"sounds"_s, true}, {u"health"_s, true},
             {u"note"_s, false}, {u"shelf"_s, false}})
        QCOMPARE(rig.find<QCheckBox>(u"dashboard.toggle."_s + name)->isChecked(), on);
    // The first row can't move up and the last can't move down.
    QVERIFY(!rig.find(u"dashboard.up.focus"_s)->isEnabled());
    QVERIFY(rig.find(u"dashboard.down.focus"_s)->isEnabled());
    QVERIFY(!rig.find(u"dashboard.down.shelf"_s)->isEnabled());
    QCOMPARE(rig.find(u"dashboard.up.note"_s)->accessibleName(), u"Move Quick note earlier"_s);
    QCOMPARE(rig.find(u"dashboard.down.health"_s)->toolTip(), u"Move Your computer later"_s);
    QVERIFY(rig.find<QPushButton>(u"dashboard.done"_s)->isDefault());
    QVERIFY(rig.view->findChild<QScrollArea *>(u"dashboard.widgetList"_s));
    QVERIFY(rig.cues().isEmpty());
}

void tst_DashboardCustomizationView::sheetSize_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QSize>("size");
    QTest::newRow("compact") << true << QSize(540, 540);
    QTest::newRow("regular") << false << QSize(540, 650);
}

void tst_DashboardCustomizationView::sheetSize()
{
    QFETCH(bool, compact);
    Rig rig(compact);
    QTEST(rig.view->size(), "size");
    QCOMPARE(rig.view->windowModality(), Qt::WindowModal);
}

void tst_DashboardCustomizationView::toggleCuesThenActs()
{
    QFETCH(Input, input);
    Rig rig;
    rig.view->show();
    auto *shelf = rig.find<QCheckBox>(u"dashboard.toggle.shelf"_s);
    use(shelf, input);
    // The exact list shows that the cue comes before the change, and that one click gives one of
    // each.
    QCOMPARE(rig.cues(), (QStringList {u"play(toggle)"_s, u"layout"_s}));
    QVERIFY(rig.layout->isEnabled(DashboardWidget::shelf));
    QVERIFY(shelf->isChecked());

    rig.log.clear();
    auto *focus = rig.find<QCheckBox>(u"dashboard.toggle.focus"_s);
    use(focus, input);
    QCOMPARE(rig.cues(), (QStringList {u"play(toggle)"_s, u"layout"_s}));
    QVERIFY(!rig.layout->isEnabled(DashboardWidget::focus));

    // A change made elsewhere reaches the box without a cue.
    rig.log.clear();
    rig.layout->setEnabled(DashboardWidget::focus, true);
    QVERIFY(focus->isChecked());
    QCOMPARE(rig.cues(), QStringList {u"layout"_s});
}

void tst_DashboardCustomizationView::moveCuesThenActs()
{
    QFETCH(Input, input);
    Rig rig;
    rig.view->show();
    // Note is fourth in the list and changes places with "Your computer", which is third.
    use(rig.find(u"dashboard.up.note"_s), input);
    QCOMPARE(rig.cues(), (QStringList {u"play(buttonPress)"_s, u"layout"_s}));
    QCOMPARE(
        rig.listed(), (QStringList {u"Focus"_s, u"Sounds"_s, u"Quick note"_s, u"Your computer"_s, u"App shelf"_s}));
    // Today keeps its fourth place in the stored order.
    QCOMPARE(rig.defaults->value(DashboardLayout::layoutKey).toMap().value(u"ordered"_s).toArray().at(3).toString(),
        u"today"_s);

    // The ends follow the new order.
    rig.log.clear();
    use(rig.find(u"dashboard.up.sounds"_s), input);
    QCOMPARE(rig.layout->customizableWidgets().first(), DashboardWidget::sounds);
    QVERIFY(!rig.find(u"dashboard.up.sounds"_s)->isEnabled());
    QVERIFY(rig.find(u"dashboard.up.focus"_s)->isEnabled());
    QCOMPARE(rig.cues(), (QStringList {u"play(buttonPress)"_s, u"layout"_s}));
}

void tst_DashboardCustomizationView::restoreAlwaysRewrites()
{
    Rig rig;
    // A plain string replaces the stored dictionary while the layout object still holds its
    // defaults. Restoring therefore changes nothing in memory and logs no "layout", yet it must
    // write a dictionary over the marker.
    rig.defaults->setValue(DashboardLayout::layoutKey, u"marker"_s);
    use(rig.find(u"dashboard.reset"_s), Input::accessibility);
    QCOMPARE(rig.cues(), QStringList {u"play(buttonPress)"_s});
    QVERIFY(rig.defaults->dictionaryValue(DashboardLayout::layoutKey).has_value());

    // Now there is something to restore: shelf has moved up one place and focus is off.
    rig.layout->move(DashboardWidget::shelf, -1);
    rig.layout->setEnabled(DashboardWidget::focus, false);
    rig.log.clear();
    rig.find(u"dashboard.reset"_s)->click();
    // Only the first entry is compared, so the cue must lead however many layout changes follow.
    QCOMPARE(rig.cues().first(), u"play(buttonPress)"_s);
    QCOMPARE(rig.layout->visibleWidgets(),
        (QList {DashboardWidget::focus, DashboardWidget::sounds, DashboardWidget::health}));
    QVERIFY(rig.find<QCheckBox>(u"dashboard.toggle.focus"_s)->isChecked());
}

void tst_DashboardCustomizationView::closingPlaysNothing_data()
{
    QTest::addColumn<int>("key"); // 0: click Done
    QTest::newRow("done") << 0;
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void tst_DashboardCustomizationView::closingPlaysNothing()
{
    QFETCH(int, key);
    Rig rig;
    // The view has to be on screen before it can take the key presses. Return works through the
    // Done button being the default one.
    rig.view->open();
    QVERIFY(QTest::qWaitForWindowExposed(rig.view.get()));
    // Connected before closing, because `finished` is emitted during the click or key press
    // itself.
    QSignalSpy finished(rig.view.get(), &QDialog::finished);
    if (key == 0)
        rig.find(u"dashboard.done"_s)->click();
    else
        QTest::keyClick(rig.view.get(), Qt::Key(key));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!rig.view->isVisible());
    QVERIFY(rig.cues().isEmpty());
}

void tst_DashboardCustomizationView::mutedStillActs()
{
    Rig rig;
    rig.sound->setMuted(true);
    rig.log.clear();
    rig.find(u"dashboard.toggle.note"_s)->click();
    rig.find(u"dashboard.down.focus"_s)->click();
    QCOMPARE(rig.cues(), (QStringList {u"layout"_s, u"layout"_s}));
    // Switching note on gives focus, sounds, health, note; moving focus down then swaps it with
    // sounds.
    QCOMPARE(rig.layout->visibleWidgets(),
        (QList {DashboardWidget::sounds, DashboardWidget::focus, DashboardWidget::health, DashboardWidget::note}));
    // Staying silent because of the mute must not be reported as a playback problem.
    QVERIFY(!rig.sound->lastPlaybackIssue());
}

QTEST_MAIN(tst_DashboardCustomizationView)
#include "tst_dashboardcustomizationview.moc"
