#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace plenk {

class AccessibilitySettings;
class AccessibilityPortalWatcher;
class CompanionTray;
class FeedbackWindow;
class MainWindow;
class MainWindowScene;
class PlenkAppDelegate;
class PlenkStore;

// The application's windows over the store: the main window with its scene closures and menu
// commands, and the feedback window, sharing the desktop's accessibility settings.
class AppWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppWindows)
public:
    // `quit` is the application's quit path, taken after the exit confirmation (the Quit
    // command, closing the main window while no tray icon exists); none: QCoreApplication::exit.
    explicit AppWindows(PlenkStore &store, std::function<void()> quit = {}, QObject *parent = nullptr);
    ~AppWindows() override;

    [[nodiscard]] MainWindow &mainWindow() const { return *m_main; }
    // Built on first use: most launches never open it.
    [[nodiscard]] FeedbackWindow &feedbackWindow();
    [[nodiscard]] MainWindowScene &scene() const { return *m_scene; }
    // The tray icon and its companion; the icon appears once a tray host does.
    [[nodiscard]] CompanionTray &tray() const { return *m_tray; }

    // The first report of the window scene: brings up the welcome when it is due and opens the
    // main window. Later calls do nothing.
    void start();
    // Shows the main window and brings it to the front (another launch asked for it).
    void presentMainWindow();
    // Gives the application delegate what it needs of the windows: how to open Focus from a
    // notification (renewed each time the main window appears), how to bring Plenk to the
    // front, the exit confirmation of the termination request, and the alert that keeps Plenk
    // open when the Focus quit step fails.
    void connectDelegate(PlenkAppDelegate &delegate);

private:
    PlenkStore &m_store;
    std::unique_ptr<AccessibilitySettings> m_accessibility;
    std::unique_ptr<AccessibilityPortalWatcher> m_accessibilityWatcher;
    std::unique_ptr<MainWindowScene> m_scene;
    std::unique_ptr<FeedbackWindow> m_feedback;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<CompanionTray> m_tray;
};

} // namespace plenk
