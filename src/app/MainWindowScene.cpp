/*
 * Turns window and application events into ordered calls on the store, its sound service and its
 * Focus session. A welcome preview ends the same way whether the sheet goes away or the
 * application loses the front. The callbacks are optional and are tested before use.
 */
#include "app/MainWindowScene.h"

#include "app/PlenkStore.h"
#include "focus/FocusSession.h"
#include "sound/SoundService.h"

namespace plenk {

namespace {

// The coffee mug ticks when the window comes to the front, once it can.
template<class Session> void tickCoffee(Session &coffee)
{
    // The check works because Session is a template parameter: the branch not taken is discarded,
    // so a type without tick() still compiles.
    if constexpr (requires { coffee.tick(); })
        coffee.tick();
    else
        (void)coffee;
}

} // namespace

MainWindowScene::MainWindowScene(PlenkStore &store, ConfirmExit confirmExit)
    : m_store(store)
    , m_confirmExit(std::move(confirmExit))
{
}

void MainWindowScene::presentDashboardOnce(const std::function<void()> &openMainWindow)
{
    if (m_didPresentDashboard)
        return;
    // Set before the calls below, so a report arriving while they run returns at once.
    m_didPresentDashboard = true;
    m_store.openModule(std::nullopt);
    if (openMainWindow)
        openMainWindow();
}

bool MainWindowScene::confirmExit(const QString &action) const
{
    // With no callback set, the answer is yes.
    return !m_confirmExit || m_confirmExit(action);
}

bool MainWindowScene::shouldCloseMainWindow() const
{
    return confirmExit(QStringLiteral("closing this window"));
}

void MainWindowScene::endWelcomePreview()
{
    SoundService &sound = m_store.sound();
    // Without a preview there is nothing to undo, and the ambient sound is not applied again on
    // every deactivation.
    if (!sound.welcomePreviewTrack())
        return;
    sound.cancelWelcomePreview();
    sound.applyAmbient(true, ambientFadeSeconds);
}

void MainWindowScene::welcomeSheetDismissed()
{
    endWelcomePreview();
}

void MainWindowScene::openFocusFromNotification()
{
    m_store.openModule(PlenkModule::focus);
    if (m_openMainWindow)
        m_openMainWindow();
}

void MainWindowScene::mainWindowAppeared(bool sceneIsActive)
{
    // The installed callback captures this scene, so it must not be called after the scene is
    // destroyed.
    if (m_installOpenFocus)
        m_installOpenFocus([this] { openFocusFromNotification(); });
    // While the welcome shows, the sound service keeps its current state.
    if (!m_store.isShowingWelcome()) {
        m_store.sound().setSuspended(false);
        m_store.sound().applyAmbient(false, ambientFadeSeconds);
    }
    m_store.setDashboardIsVisible(true);
    m_store.updateHealthRefresh();
    m_store.updateFocusDisplay();
    m_store.setAppActive(sceneIsActive);
}

void MainWindowScene::mainWindowDisappeared()
{
    m_store.setDashboardVisible(false);
}

void MainWindowScene::appResignedActive()
{
    endWelcomePreview();
    m_store.setAppActive(false);
}

void MainWindowScene::scenePhaseChanged(bool active)
{
    m_store.setAppActive(active);
    if (!active)
        return;
    // Coming back to the front ticks Focus with a fresh clock sample, so it catches up at once.
    FocusSession &focus = m_store.focus();
    focus.tick(focus.sampleClock());
    tickCoffee(m_store.coffee());
}

} // namespace plenk
