/*
 * Holds the navigation's layout flags and focus counters. The setters ignore a value that is
 * already set, so their signals report real changes only, while toggle, updateLayout and
 * closeDrawer combine them and decide where keyboard focus goes.
 */
#include "app/DashboardNavigation.h"

namespace plenk {

DashboardNavigation::DashboardNavigation(QObject *parent)
    : QObject(parent)
{
}

void DashboardNavigation::setCompact(bool compact)
{
    if (compact == m_isCompact)
        return;
    m_isCompact = compact;
    Q_EMIT isCompactChanged(compact);
}

void DashboardNavigation::setRailVisible(bool visible)
{
    if (visible == m_isRailVisible)
        return;
    m_isRailVisible = visible;
    Q_EMIT isRailVisibleChanged(visible);
}

void DashboardNavigation::setDrawerOpen(bool open)
{
    if (open == m_isDrawerOpen)
        return;
    m_isDrawerOpen = open;
    Q_EMIT isDrawerOpenChanged(open);
}

void DashboardNavigation::setPendingSidebarFocus(bool pending)
{
    if (pending == m_pendingSidebarFocus)
        return;
    m_pendingSidebarFocus = pending;
    Q_EMIT pendingSidebarFocusChanged(pending);
}

void DashboardNavigation::toggle()
{
    if (m_isCompact)
        setDrawerOpen(!m_isDrawerOpen);
    else
        setRailVisible(!m_isRailVisible);
    // Read after the flip: from the initial state the rail becomes hidden, so this is false, the
    // pending flag stays clear and m_toggleFocusRequest goes from 0 to 1.
    const bool visible = isNavigationVisible();
    setPendingSidebarFocus(visible);
    if (visible)
        Q_EMIT sidebarFocusRequestChanged(++m_sidebarFocusRequest);
    else
        Q_EMIT toggleFocusRequestChanged(++m_toggleFocusRequest);
}

void DashboardNavigation::updateLayout(double width)
{
    // A NaN compares false, so it counts as the regular layout.
    const bool compact = width < compactWidthLimit;
    // Resizing on one side of the limit keeps an open drawer: 900 to 800 changes nothing, while
    // 959 to 960 turns regular and closes it.
    if (compact == m_isCompact)
        return;
    setCompact(compact);
    setDrawerOpen(false);
    setPendingSidebarFocus(false);
}

void DashboardNavigation::closeDrawer()
{
    // Without this return, closing a closed drawer would still pull focus to the toggle.
    if (!m_isDrawerOpen)
        return;
    setDrawerOpen(false);
    setPendingSidebarFocus(false);
    Q_EMIT toggleFocusRequestChanged(++m_toggleFocusRequest);
}

} // namespace plenk
