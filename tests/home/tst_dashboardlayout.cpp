/*
 * Checks how a dashboard layout reads its stored order and enabled cards, repairs or ignores bad
 * parts, and writes changes back in one canonical form. Most tests seed a store in memory, build
 * the layout on it, call an operation, then compare the widget lists, the signal count and the
 * stored value. Loading must leave the store untouched, so seeding comes before construction and a
 * later difference in the stored value points to a save. The today card is a special case
 * throughout: it has a place in the order and can be enabled, but it is never among the visible
 * cards and can't be moved.
 */
#include "home/DashboardLayout.h"

#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QCborMap>
#include <QSignalSpy>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

using W = DashboardWidget;
using Widgets = QList<DashboardWidget>;

// Turns enum values into their stored names, so that failures print readable lists and
// expectations can be written as strings.
QStringList raw(const Widgets &widgets)
{
    QStringList names;
    for (DashboardWidget widget : widgets)
        names.append(rawValue(widget));
    return names;
}

QCborArray array(const QStringList &names)
{
    QCborArray result;
    for (const QString &name : names)
        result.append(name);
    return result;
}

// An undefined argument leaves its key out of the map, which is how the rows describe a missing
// field. An empty array is different: its key is present and holds no names.
QCborMap stored(const QCborValue &version, const QCborValue &ordered, const QCborValue &enabled)
{
    QCborMap map;
    if (!version.isUndefined())
        map.insert(u"version"_s, version);
    if (!ordered.isUndefined())
        map.insert(u"ordered"_s, ordered);
    if (!enabled.isUndefined())
        map.insert(u"enabled"_s, enabled);
    return map;
}

// The canonical stored form every saving operation writes.
QCborMap canonical(const QStringList &ordered, const QStringList &enabled)
{
    return stored(QCborValue(1), array(ordered), array(enabled));
}

// The order used when none is stored. It differs from allDashboardWidgets(), which puts today
// second and not fourth.
const QStringList defaultRaw {u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s, u"note"_s, u"shelf"_s};
const QStringList defaultEnabledRaw {u"focus"_s, u"sounds"_s, u"health"_s};

// Lists enabled cards in layout order, including today. The visible list leaves today out, so the
// two have to be checked separately.
QStringList enabledInOrder(const DashboardLayout &layout)
{
    QStringList names;
    for (DashboardWidget widget : layout.orderedWidgets()) {
        if (layout.isEnabled(widget))
            names.append(rawValue(widget));
    }
    return names;
}

} // namespace

// Qt Test runs each private slot as a test. The reading and moving tests run once for each row of
// their _data slots, with a new store and layout each time.
class tst_DashboardLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawValues();
    void reading_data();
    void reading();
    void moving_data();
    void moving();
    void setEnabledSavesOnlyAChange();
    void restoreDefaultsKeepsTodayAndAlwaysSaves();
    void savingListsEveryCard();
    void quickNote();
    void withoutDefaults();
};

void tst_DashboardLayout::rawValues()
{
    QCOMPARE(raw(allDashboardWidgets()),
        (QStringList {u"focus"_s, u"today"_s, u"sounds"_s, u"health"_s, u"note"_s, u"shelf"_s}));
    // Names must survive the round trip to an enum value and back, because they are what is saved.
    // Matching is exact: a capital letter or a leading space gives no widget.
    for (DashboardWidget widget : allDashboardWidgets())
        QCOMPARE(dashboardWidgetFromRaw(rawValue(widget)), widget);
    QCOMPARE(dashboardWidgetFromRaw(u"Focus"_s), std::nullopt);
    QCOMPARE(dashboardWidgetFromRaw(u" note"_s), std::nullopt);
}

void tst_DashboardLayout::reading_data()
{
    QTest::addColumn<QCborValue>("value");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("visible");

    // A default-constructed QCborValue is undefined, so it serves both as "nothing stored" and as
    // "leave this key out".
    const QCborValue none;
    const QCborValue one(1);
    const QStringList defaultVisible {u"focus"_s, u"sounds"_s, u"health"_s};

    QTest::newRow("nothing stored") << none << defaultRaw << defaultEnabledRaw << defaultVisible;
    QTest::newRow("not a dictionary") << QCborValue(array({u"shelf"_s})) << defaultRaw << defaultEnabledRaw
                                      << defaultVisible;
    QTest::newRow("empty dictionary") << QCborValue(QCborMap()) << defaultRaw << defaultEnabledRaw << defaultVisible;
    // The stored lists here differ from the defaults on purpose. If the version were accepted,
    // shelf would come first and no card would be enabled, so default results show that the whole
    // value was ignored.
    QTest::newRow("version 2") << QCborValue(stored(QCborValue(2), array({u"shelf"_s}), array({}))) << defaultRaw
                               << defaultEnabledRaw << defaultVisible;
    QTest::newRow("version missing") << QCborValue(stored(none, array({u"shelf"_s}), array({}))) << defaultRaw
                                     << defaultEnabledRaw << defaultVisible;
    // A boolean isn't taken as the number 1. The empty enabled list would show if it were.
    QTest::newRow("version true") << QCborValue(stored(QCborValue(true), none, array({}))) << defaultRaw
                                  << defaultEnabledRaw << defaultVisible;
    QTest::newRow("version \"1\"") << QCborValue(stored(QCborValue(u"1"_s), none, array({}))) << defaultRaw
                                   << defaultEnabledRaw << defaultVisible;
    QTest::newRow("version 1.5") << QCborValue(stored(QCborValue(1.5), none, array({}))) << defaultRaw
                                 << defaultEnabledRaw << defaultVisible;
    // A floating-point 1.0 does count as version 1, so the empty enabled list takes effect here.
    QTest::newRow("version 1.0") << QCborValue(stored(QCborValue(1.0), none, array({}))) << defaultRaw << QStringList()
                                 << QStringList();
    // An empty list is a real choice to show nothing, unlike a missing one, which gives the
    // default cards.
    QTest::newRow("enabled empty") << QCborValue(stored(one, none, array({}))) << defaultRaw << QStringList()
                                   << QStringList();
    // The unknown calendar and the second note are dropped, leaving note and focus. The missing
    // cards then follow in default order: sounds, health, today, shelf.
    QTest::newRow("ordered repaired") << QCborValue(
        stored(one, array({u"note"_s, u"calendar"_s, u"focus"_s, u"note"_s}),
            none)) << QStringList {u"note"_s, u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s, u"shelf"_s}
                                      << defaultEnabledRaw << defaultVisible;
    // Today counts as enabled but isn't visible, so the visible list is empty.
    QTest::newRow("only today enabled") << QCborValue(stored(one, none, array({u"today"_s}))) << defaultRaw
                                        << QStringList {u"today"_s} << QStringList();
    // The two lists are read independently. A string in place of the order gives the default
    // order, while the enabled list is still used, without its unknown "Note" and its repeated
    // shelf.
    QTest::newRow("ordered a string, enabled read")
        << QCborValue(stored(one, QCborValue(u"shelf"_s), array({u"shelf"_s, u"Note"_s, u"shelf"_s}))) << defaultRaw
        << QStringList {u"shelf"_s} << QStringList {u"shelf"_s};
    // One element that isn't a string discards the whole list. Otherwise shelf would have moved to
    // the front. An unknown name, by contrast, is just skipped.
    QTest::newRow("ordered with a number ignored")
        << QCborValue(stored(one, QCborValue(QCborArray {u"shelf"_s, 3}), none)) << defaultRaw << defaultEnabledRaw
        << defaultVisible;
    // The reverse case: the enabled value has the wrong type and falls back to the defaults, while
    // the stored order is kept and completed.
    QTest::newRow("enabled a dictionary ignored")
        << QCborValue(stored(one, array({u"shelf"_s, u"note"_s}), QCborValue(QCborMap())))
        << QStringList {u"shelf"_s, u"note"_s, u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s} << defaultEnabledRaw
        << defaultVisible;
    QTest::newRow("full layout") << QCborValue(
        canonical({u"shelf"_s, u"today"_s, u"note"_s, u"health"_s, u"sounds"_s, u"focus"_s},
            {u"shelf"_s, u"today"_s, u"focus"_s}))
                                 << QStringList {u"shelf"_s, u"today"_s, u"note"_s, u"health"_s, u"sounds"_s,
                                        u"focus"_s}
                                 << QStringList {u"shelf"_s, u"today"_s, u"focus"_s}
                                 << QStringList {u"shelf"_s, u"focus"_s};
}

void tst_DashboardLayout::reading()
{
    QFETCH(QCborValue, value);
    auto defaults = platform::UserDefaults::inMemory();
    // Skipping the undefined value leaves the key absent, so the comparison after reading also
    // shows that loading didn't create it.
    if (!value.isUndefined())
        defaults->setValue(DashboardLayout::layoutKey, value);

    const DashboardLayout layout(defaults.get());
    QTEST(raw(layout.orderedWidgets()), "order");
    QTEST(enabledInOrder(layout), "enabled");
    QTEST(raw(layout.visibleWidgets()), "visible");
    QCOMPARE(layout.quickNote(), QString());
    // Reading writes nothing back.
    QCOMPARE(defaults->value(DashboardLayout::layoutKey), value);
    // Loading a layout mustn't create an entry for the note either.
    QVERIFY(!defaults->contains(DashboardLayout::quickNoteKey));
}

void tst_DashboardLayout::moving_data()
{
    QTest::addColumn<DashboardWidget>("widget");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("order"); // empty: nothing changes and nothing is saved

    // Today keeps its place while the cards around it trade theirs. Note is fifth and today
    // fourth, so moving note earlier swaps it with health in third place. Moving health later
    // gives the same order.
    QTest::newRow("note earlier passes today")
        << W::note << -1 << QStringList {u"focus"_s, u"sounds"_s, u"note"_s, u"today"_s, u"health"_s, u"shelf"_s};
    QTest::newRow("health later passes today")
        << W::health << 1 << QStringList {u"focus"_s, u"sounds"_s, u"note"_s, u"today"_s, u"health"_s, u"shelf"_s};
    // Only the sign of the offset matters, not its size.
    QTest::newRow("by +7 moves one place")
        << W::focus << 7 << QStringList {u"sounds"_s, u"focus"_s, u"health"_s, u"today"_s, u"note"_s, u"shelf"_s};
    QTest::newRow("by -3 moves one place")
        << W::shelf << -3 << QStringList {u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s, u"shelf"_s, u"note"_s};
    // The remaining rows change nothing: a card already at the end it is sent towards, an offset
    // of zero, and today itself.
    QTest::newRow("first earlier") << W::focus << -1 << QStringList();
    QTest::newRow("last later") << W::shelf << 1 << QStringList();
    QTest::newRow("by zero") << W::note << 0 << QStringList();
    QTest::newRow("today") << W::today << 1 << QStringList();
}

void tst_DashboardLayout::moving()
{
    QFETCH(DashboardWidget, widget);
    QFETCH(int, offset);
    QFETCH(QStringList, order);
    auto defaults = platform::UserDefaults::inMemory();
    DashboardLayout layout(defaults.get());
    QSignalSpy changed(&layout, &DashboardLayout::layoutChanged);

    layout.move(widget, offset);
    if (order.isEmpty()) {
        QCOMPARE(raw(layout.orderedWidgets()), defaultRaw);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!defaults->contains(DashboardLayout::layoutKey));
    } else {
        QCOMPARE(raw(layout.orderedWidgets()), order);
        QCOMPARE(changed.count(), 1);
        // The saved enabled list follows the new card order. Filtering the expected order gives
        // it: after focus moves later, sounds, focus, health is saved and not focus, sounds,
        // health.
        QStringList enabled = order;
        enabled.removeIf([](const QString &name) { return !defaultEnabledRaw.contains(name); });
        QCOMPARE(defaults->value(DashboardLayout::layoutKey), QCborValue(canonical(order, enabled)));
    }
}

void tst_DashboardLayout::setEnabledSavesOnlyAChange()
{
    auto defaults = platform::UserDefaults::inMemory();
    // A readable but older form: it must stay untouched until something changes.
    const QCborValue old(stored(QCborValue(1.0), array({u"note"_s}), array({u"focus"_s})));
    defaults->setValue(DashboardLayout::layoutKey, old);
    DashboardLayout layout(defaults.get());
    QSignalSpy changed(&layout, &DashboardLayout::layoutChanged);

    // Both calls ask for the state the cards already have, focus on and shelf off, so there is no
    // signal and no save.
    layout.setEnabled(W::focus, true);
    layout.setEnabled(W::shelf, false);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(defaults->value(DashboardLayout::layoutKey), old);

    layout.setEnabled(W::shelf, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(raw(layout.visibleWidgets()), (QStringList {u"focus"_s, u"shelf"_s}));
    // The first real change rewrites the whole value: the version becomes an integer and the
    // order, stored as note alone, now lists all six cards.
    QCOMPARE(defaults->value(DashboardLayout::layoutKey),
        QCborValue(canonical(
            {u"note"_s, u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s, u"shelf"_s}, {u"focus"_s, u"shelf"_s})));

    layout.setEnabled(W::focus, false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(raw(layout.visibleWidgets()), QStringList {u"shelf"_s});
}

void tst_DashboardLayout::restoreDefaultsKeepsTodayAndAlwaysSaves()
{
    auto defaults = platform::UserDefaults::inMemory();
    // Today and note are both enabled and neither is on by default, so the result shows that
    // restoring keeps the first and switches off the second.
    defaults->setValue(DashboardLayout::layoutKey,
        stored(QCborValue(1), array({u"shelf"_s, u"today"_s}), array({u"today"_s, u"note"_s})));
    DashboardLayout layout(defaults.get());
    QSignalSpy changed(&layout, &DashboardLayout::layoutChanged);

    layout.restoreDefaults();
    QCOMPARE(raw(layout.orderedWidgets()), defaultRaw);
    QCOMPARE(enabledInOrder(layout), (QStringList {u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s}));
    // The exact number of signals is left open, as order and enabled cards both change here.
    QVERIFY(changed.count() > 0);
    QCOMPARE(defaults->value(DashboardLayout::layoutKey),
        QCborValue(canonical(defaultRaw, {u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s})));

    // Already the default: no notification, but the stored layout is rewritten all the same.
    auto fresh = platform::UserDefaults::inMemory();
    DashboardLayout untouched(fresh.get());
    QSignalSpy quiet(&untouched, &DashboardLayout::layoutChanged);
    untouched.restoreDefaults();
    QCOMPARE(quiet.count(), 0);
    QCOMPARE(fresh->value(DashboardLayout::layoutKey), QCborValue(canonical(defaultRaw, defaultEnabledRaw)));
    // The version must be saved as an integer, although reading also accepts 1.0.
    QVERIFY(fresh->value(DashboardLayout::layoutKey).toMap().value(u"version"_s).isInteger());
}

void tst_DashboardLayout::savingListsEveryCard()
{
    auto defaults = platform::UserDefaults::inMemory();
    // The stored order names a single card. Enabling another one must save the completed order,
    // with the missing cards after shelf in default order, not the short list that was read.
    defaults->setValue(DashboardLayout::layoutKey, stored(QCborValue(1), array({u"shelf"_s}), array({})));
    DashboardLayout layout(defaults.get());
    layout.setEnabled(W::note, true);
    QCOMPARE(defaults->value(DashboardLayout::layoutKey),
        QCborValue(canonical({u"shelf"_s, u"focus"_s, u"sounds"_s, u"health"_s, u"today"_s, u"note"_s}, {u"note"_s})));
}

void tst_DashboardLayout::quickNote()
{
    auto defaults = platform::UserDefaults::inMemory();
    defaults->setValue(DashboardLayout::quickNoteKey, u"  kept\n"_s);
    DashboardLayout layout(defaults.get());
    // Leading spaces and the final line break are kept, so the text isn't trimmed on loading.
    QCOMPARE(layout.quickNote(), u"  kept\n"_s);
    QSignalSpy changed(&layout, &DashboardLayout::quickNoteChanged);

    // Long enough to show that a note of 5000 characters is neither shortened when stored nor
    // refused.
    const QString long_(5000, u'x');
    layout.setQuickNote(long_);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(defaults->stringValue(DashboardLayout::quickNoteKey), long_);

    // The same text again is neither announced nor written.
    defaults->setValue(DashboardLayout::quickNoteKey, u"marker"_s);
    // The new text is compared with the note held by the layout, not with the store, which now
    // says something else. A write would have replaced the marker.
    layout.setQuickNote(long_);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(defaults->stringValue(DashboardLayout::quickNoteKey), u"marker"_s);

    layout.setQuickNote(QString());
    // Clearing the note stores an empty string and doesn't remove the key.
    QCOMPARE(defaults->value(DashboardLayout::quickNoteKey), QCborValue(QString()));
    // Note and layout have separate keys, so editing the note never saves a layout.
    QVERIFY(!defaults->contains(DashboardLayout::layoutKey));

    // A note of another kind reads as empty.
    auto numbers = platform::UserDefaults::inMemory();
    numbers->setValue(DashboardLayout::quickNoteKey, 42);
    QCOMPARE(DashboardLayout(numbers.get()).quickNote(), QString());
}

void tst_DashboardLayout::withoutDefaults()
{
    // A null store is allowed. The layout then starts from the defaults and keeps changes in
    // memory, so moving, enabling and editing the note still work.
    DashboardLayout layout(nullptr);
    QCOMPARE(raw(layout.orderedWidgets()), defaultRaw);
    layout.move(W::note, -1);
    layout.setEnabled(W::shelf, true);
    layout.setQuickNote(u"hello"_s);
    QCOMPARE(raw(layout.visibleWidgets()), (QStringList {u"focus"_s, u"sounds"_s, u"health"_s, u"shelf"_s}));
    // The customizable list follows the current order without today and includes disabled cards.
    // Moving note earlier put it before health, so it appears third although it isn't visible.
    QCOMPARE(
        raw(layout.customizableWidgets()), (QStringList {u"focus"_s, u"sounds"_s, u"note"_s, u"health"_s, u"shelf"_s}));
    QCOMPARE(layout.quickNote(), u"hello"_s);
    layout.restoreDefaults();
    QCOMPARE(raw(layout.orderedWidgets()), defaultRaw);
}

// Runs the tests with a core application and no GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_DashboardLayout)
#include "tst_dashboardlayout.moc"
