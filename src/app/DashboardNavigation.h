#pragma once

#include <QObject>

namespace plenk {

// How the main window shows its module navigation: a rail beside the modules in the regular
// layout, a drawer over them below 960 logical pixels of width. The two counters ask the window
// to move keyboard focus after a toggle; only their changes matter, not their values.
// Nothing here is persisted: every launch starts regular, rail shown, drawer closed.
class DashboardNavigation final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardNavigation)
    Q_PROPERTY(bool isCompact READ isCompact NOTIFY isCompactChanged)
    Q_PROPERTY(bool isRailVisible READ isRailVisible NOTIFY isRailVisibleChanged)
    Q_PROPERTY(bool isDrawerOpen READ isDrawerOpen NOTIFY isDrawerOpenChanged)
    Q_PROPERTY(qint64 sidebarFocusRequest READ sidebarFocusRequest NOTIFY sidebarFocusRequestChanged)
    Q_PROPERTY(qint64 toggleFocusRequest READ toggleFocusRequest NOTIFY toggleFocusRequestChanged)
    Q_PROPERTY(bool pendingSidebarFocus READ pendingSidebarFocus WRITE setPendingSidebarFocus NOTIFY
            pendingSidebarFocusChanged)
public:
    static constexpr double compactWidthLimit = 960.0;

    explicit DashboardNavigation(QObject *parent = nullptr);

    [[nodiscard]] bool isCompact() const { return m_isCompact; }
    [[nodiscard]] bool isRailVisible() const { return m_isRailVisible; }
    [[nodiscard]] bool isDrawerOpen() const { return m_isDrawerOpen; }
    [[nodiscard]] qint64 sidebarFocusRequest() const { return m_sidebarFocusRequest; }
    [[nodiscard]] qint64 toggleFocusRequest() const { return m_toggleFocusRequest; }
    [[nodiscard]] bool pendingSidebarFocus() const { return m_pendingSidebarFocus; }
    // The window clears it once the shown sidebar has taken focus.
    void setPendingSidebarFocus(bool pending);

    // The drawer when compact, the rail otherwise.
    [[nodiscard]] bool isNavigationVisible() const { return m_isCompact ? m_isDrawerOpen : m_isRailVisible; }

    // Flips the visible navigation and files exactly one focus request.
    void toggle();
    // Compact below 960 (a width that is not a number counts as regular). Crossing the limit
    // closes the drawer; the rail keeps its state for when the window widens again.
    void updateLayout(double width);
    // Closes an open drawer and asks for focus on the sidebar button.
    void closeDrawer();

Q_SIGNALS:
    void isCompactChanged(bool isCompact);
    void isRailVisibleChanged(bool isRailVisible);
    void isDrawerOpenChanged(bool isDrawerOpen);
    void sidebarFocusRequestChanged(qint64 request);
    void toggleFocusRequestChanged(qint64 request);
    void pendingSidebarFocusChanged(bool pending);

private:
    void setCompact(bool compact);
    void setRailVisible(bool visible);
    void setDrawerOpen(bool open);

    bool m_isCompact = false;
    bool m_isRailVisible = true;
    bool m_isDrawerOpen = false;
    qint64 m_sidebarFocusRequest = 0;
    qint64 m_toggleFocusRequest = 0;
    bool m_pendingSidebarFocus = false;
};

} // namespace plenk
