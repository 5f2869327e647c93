/*
 * Drives a DashboardNavigation through width updates, toggles and drawer closes, and checks two
 * separate pieces of state: a rail for widths of 960 and up, and a drawer below that. Each test
 * builds its own object, so the focus request counters start at zero and can be compared as plain
 * totals. Signal spies stand beside the getters where an emission without a change of value would
 * otherwise go unnoticed.
 */
#include "app/DashboardNavigation.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using plenk::DashboardNavigation;

class tst_DashboardNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutBreakpoint_data();
    void layoutBreakpoint();
    void toggleInEachLayout();
    void crossingTheBreakpointClosesTheDrawerAndKeepsTheRail();
    void repeatedLayoutOnTheSameSideIsSilent();
    void closeDrawer();
};

void tst_DashboardNavigation::layoutBreakpoint_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("compact");
    // Rounding 959.5 to a whole number would give 960 and the regular layout, so this row also
    // pins that the fraction counts.
    QTest::newRow("just below") << 959.5 << true;
    QTest::newRow("exactly 960") << 960.0 << false;
    QTest::newRow("wide") << 1180.0 << false;
    QTest::newRow("zero") << 0.0 << true;
    // Ordered comparisons with NaN are false, so a test of width < 960 gives the expected regular
    // layout, while !(width >= 960) would give the compact one.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
}

void tst_DashboardNavigation::layoutBreakpoint()
{
    QFETCH(double, width);
    QFETCH(bool, compact);
    DashboardNavigation navigation;
    navigation.updateLayout(width);
    QCOMPARE(navigation.isCompact(), compact);
    QCOMPARE(navigation.isNavigationVisible(), !compact); // the drawer starts closed, the rail shown
}

void tst_DashboardNavigation::toggleInEachLayout()
{
    DashboardNavigation navigation;
    QSignalSpy sidebarRequests(&navigation, &DashboardNavigation::sidebarFocusRequestChanged);
    QSignalSpy toggleRequests(&navigation, &DashboardNavigation::toggleFocusRequestChanged);

    // No width has been reported yet, so this relies on a new object being regular with its rail
    // shown.
    navigation.toggle(); // regular: hides the rail only
    QVERIFY(!navigation.isRailVisible());
    QVERIFY(!navigation.isDrawerOpen());
    QVERIFY(!navigation.pendingSidebarFocus());
    QCOMPARE(navigation.toggleFocusRequest(), 1);
    QCOMPARE(navigation.sidebarFocusRequest(), 0);

    navigation.toggle(); // shows it again and asks the sidebar to take focus
    QVERIFY(navigation.isRailVisible());
    QVERIFY(navigation.pendingSidebarFocus());
    QCOMPARE(navigation.sidebarFocusRequest(), 1);

    navigation.updateLayout(700.0);
    navigation.toggle(); // compact: opens the drawer only
    QVERIFY(navigation.isDrawerOpen());
    QVERIFY(navigation.isRailVisible());
    QVERIFY(navigation.isNavigationVisible());
    QVERIFY(navigation.pendingSidebarFocus());
    // The pending flag was already set before the layout changed, so the step from 1 to 2 is what
    // proves a new request.
    QCOMPARE(navigation.sidebarFocusRequest(), 2);
    QCOMPARE(navigation.toggleFocusRequest(), 1);
    QCOMPARE(sidebarRequests.size(), 2);
    QCOMPARE(toggleRequests.size(), 1);
}

void tst_DashboardNavigation::crossingTheBreakpointClosesTheDrawerAndKeepsTheRail()
{
    DashboardNavigation navigation;
    // A rail left visible could not show whether the crossing keeps its state or resets it to
    // shown.
    navigation.toggle(); // rail hidden
    navigation.updateLayout(800.0);
    navigation.toggle(); // drawer open, focus pending
    QVERIFY(navigation.pendingSidebarFocus());

    navigation.updateLayout(1200.0);
    QVERIFY(!navigation.isCompact());
    QVERIFY(!navigation.isDrawerOpen());
    QVERIFY(!navigation.pendingSidebarFocus());
    QVERIFY(!navigation.isRailVisible());
    QVERIFY(!navigation.isNavigationVisible());
}

void tst_DashboardNavigation::repeatedLayoutOnTheSameSideIsSilent()
{
    DashboardNavigation navigation;
    navigation.updateLayout(800.0);
    navigation.toggle();
    // The spies are attached after the first layout and toggle, whose own changes would otherwise
    // be counted.
    QSignalSpy compact(&navigation, &DashboardNavigation::isCompactChanged);
    QSignalSpy drawer(&navigation, &DashboardNavigation::isDrawerOpenChanged);
    QSignalSpy pending(&navigation, &DashboardNavigation::pendingSidebarFocusChanged);

    navigation.updateLayout(700.0);
    navigation.updateLayout(959.0);
    QCOMPARE(compact.size(), 0);
    QCOMPARE(drawer.size(), 0);
    QCOMPARE(pending.size(), 0);
    QVERIFY(navigation.isDrawerOpen());
}

void tst_DashboardNavigation::closeDrawer()
{
    DashboardNavigation navigation;
    navigation.updateLayout(800.0);
    QSignalSpy toggleRequests(&navigation, &DashboardNavigation::toggleFocusRequestChanged);
    navigation.closeDrawer(); // already closed
    QCOMPARE(toggleRequests.size(), 0);

    navigation.toggle();
    navigation.closeDrawer();
    QVERIFY(!navigation.isDrawerOpen());
    QVERIFY(!navigation.pendingSidebarFocus());
    // Opening asked the sidebar for focus, so this single request comes from the close that really
    // shut the drawer.
    QCOMPARE(navigation.toggleFocusRequest(), 1);
    QCOMPARE(toggleRequests.size(), 1);
}

QTEST_GUILESS_MAIN(tst_DashboardNavigation)
#include "tst_dashboardnavigation.moc"
