#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace plenk {

class PlenkStore;

// The main window's scene events turned into store operations. The window calls these; none of
// them touches a widget, so the window's life can be driven in tests without a display.
class MainWindowScene final {
    Q_DISABLE_COPY_MOVE(MainWindowScene)
public:
    static constexpr double ambientFadeSeconds = 1.6;

    // Asks before the window closes or the application quits, naming what is about to happen
    // ("closing this window", "quitting Plenk"); false keeps everything as it is.
    using ConfirmExit = std::function<bool(const QString &action)>;

    // Without `confirmExit` every exit is allowed (nothing unsaved can exist yet).
    explicit MainWindowScene(PlenkStore &store, ConfirmExit confirmExit = {});
    ~MainWindowScene() = default;

    [[nodiscard]] PlenkStore &store() const { return m_store; }

    // How the application delegate learns, each time the window appears, what a click on the
    // Focus notification does (openFocusFromNotification).
    void setInstallOpenFocus(std::function<void(std::function<void()> openFocus)> install)
    {
        m_installOpenFocus = std::move(install);
    }
    // Shows the main window and brings the application to the front.
    void setOpenMainWindow(std::function<void()> open) { m_openMainWindow = std::move(open); }
    // Focus, in the main window, in front.
    void openFocusFromNotification();

    // The first report of the window: shows the welcome when it is due and opens the window,
    // once per process.
    void presentDashboardOnce(const std::function<void()> &openMainWindow);
    [[nodiscard]] bool didPresentDashboard() const { return m_didPresentDashboard; }

    [[nodiscard]] bool confirmExit(const QString &action) const;
    // The question of the main window's close guard: confirmExit for "closing this window".
    [[nodiscard]] bool shouldCloseMainWindow() const;

    // The welcome sheet went away, by any means: a preview still playing ends.
    void welcomeSheetDismissed();
    // The window's content came on screen; `sceneIsActive` is whether the window is in front.
    void mainWindowAppeared(bool sceneIsActive);
    void mainWindowDisappeared();
    void appResignedActive();
    void scenePhaseChanged(bool active);

private:
    void endWelcomePreview();

    PlenkStore &m_store;
    ConfirmExit m_confirmExit;
    std::function<void(std::function<void()>)> m_installOpenFocus;
    std::function<void()> m_openMainWindow;
    bool m_didPresentDashboard = false;
};

} // namespace plenk
