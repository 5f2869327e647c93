#pragma once

#include "app/StatusIcon.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace plenk {

class AccessibilitySettings;
class MenuCompanionView;
class PlenkStore;

// The tray icon (a StatusNotifierItem) with the companion it opens.
//
// Qt decides once per process whether a tray exists, at the first QSystemTrayIcon or
// isSystemTrayAvailable() call, by asking the StatusNotifierWatcher whether a host is registered.
// So neither is touched until the watcher has an owner and reports a host: the watcher's name and
// its StatusNotifierHostRegistered signal are followed, and the icon is made then, also when a
// tray appears after launch. Once made it stays; Qt registers it again with a restarted watcher.
// XEmbed-only trays are not looked for: looking would fix Qt's answer at "no".
class CompanionTray final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompanionTray)
public:
    struct Actions {
        std::function<void()> presentMainWindow;
        std::function<void()> quit; // the exit confirmation, then the quit path
        // Told once the icon exists; closing the main window then asks hostIsRegistered().
        std::function<void()> iconCreated;
    };

    CompanionTray(PlenkStore &store, AccessibilitySettings *accessibility, Actions actions, QObject *parent = nullptr);
    ~CompanionTray() override;

    [[nodiscard]] QSystemTrayIcon *icon() const { return m_icon.get(); }
    // Whether a tray host shows the icon now (false before the icon exists).
    [[nodiscard]] bool hostIsRegistered() const { return m_icon && m_hostRegistered; }
    // The companion's window, built on first use.
    [[nodiscard]] QWidget &companionWindow();
    [[nodiscard]] MenuCompanionView *companion() const { return m_companion; }
    void toggleCompanion();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void askWatcher();

private:
    void watchHost();
    void setHostRegistered(bool registered);
    void createIcon();
    void refreshIcon();
    void showCompanion();

    PlenkStore &m_store;
    AccessibilitySettings *m_accessibility;
    Actions m_actions;
    QDBusServiceWatcher *m_watcher;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QWidget> m_window;
    MenuCompanionView *m_companion = nullptr;
    StatusIconCache m_cache;
    bool m_hostRegistered = false;
    qint64 m_hiddenByDeactivation = -1;
};

} // namespace plenk
