#include "app/PlenkStore.h"

#include "app/DashboardNavigation.h"
#include "app/DeferredServices.h"
#include "app/ExitAlertPresenter.h"
#include "focus/FocusPreferences.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "focus/notifications/FocusSettingsSync.h"
#include "games/minesweeper/MinesweeperSession.h"
#include "games/solitaire/SolitaireSession.h"
#include "home/DashboardLayout.h"
#include "platform/UserDefaults.h"
#include "settings/WelcomeState.h"
#include "settings/feedback/FeedbackDraft.h"
#include "shelf/AppShelfItem.h"
#include "shelf/PersonalAppShelf.h"
#include "sound/InteractionSound.h"
#include "sound/SoundService.h"
#include "sound/Volume.h"
#include "sound/WelcomeDraft.h"
#include "space/LivingSpacePreferences.h"
#include "ui/ReadingPreferences.h"
#include "utilities/KeepAwakeSession.h"
#include "utilities/health/SystemHealthProviding.h"
#include "utilities/health/SystemHealthService.h"
#include "utilities/UtilityImageController.h"

#include <QScopedValueRollback>

#include <cmath>
#include <cstdio>
#include <utility>

namespace plenk {

namespace {

const QString lastModuleKey = QStringLiteral("plenk.navigation.lastModule");
const QString selectedSpaceKey = QStringLiteral("plenk.space.selected");

// The modules that a shelf tile opens and that lead back to the shelf.
bool opensFromShelf(PlenkModule module)
{
    return module == PlenkModule::solitaire || module == PlenkModule::minesweeper || module == PlenkModule::utilities
        || module == PlenkModule::coffee;
}

ShelfSection shelfSectionFor(PlenkModule module)
{
    return module == PlenkModule::solitaire || module == PlenkModule::minesweeper ? ShelfSection::games
                                                                                  : ShelfSection::tools;
}

} // namespace

PlenkStore::PlenkStore(Services services, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(services.defaults))
    , m_sound(std::move(services.sound))
    , m_focusNotifications(std::move(services.focusNotifications))
    , m_focusPreferences(std::move(services.focusPreferences))
    , m_focus(std::move(services.focus))
    , m_welcome(std::move(services.welcome))
    , m_coffee(std::move(services.coffee))
    , m_navigation(new DashboardNavigation(this))
{
    Q_ASSERT(m_defaults && m_sound && m_focus && m_focusPreferences && m_welcome && m_coffee);
    platform::UserDefaults &defaults = *m_defaults;

    // The order below is the start-up order: each service reads its settings when it is built.
    m_dashboard = std::make_unique<DashboardLayout>(defaults);
    m_reading = std::make_unique<ReadingPreferences>(defaults);
    m_feedback = std::make_unique<FeedbackDraft>(defaults);
    m_shelf = std::make_unique<PersonalAppShelf>(defaults);
    m_makeDeferredServices = services.makeDeferredServices
        ? std::move(services.makeDeferredServices)
        : [](platform::UserDefaults &d) { return DeferredServices::make(d); };
    m_utility = std::make_unique<UtilityImageController>();
    m_solitaire = std::make_unique<SolitaireSession>(defaults);
    m_minesweeper = std::make_unique<MinesweeperSession>(defaults);
    m_livingSpace = std::make_unique<LivingSpacePreferences>(defaults);

    m_focusSettings = std::make_unique<FocusSettingsSync>(
        *m_focusPreferences, *m_focus, m_focusNotifications.get(), [this] { playCue(InteractionSound::toggle); });
    restoreModule();
    m_healthService = std::make_unique<SystemHealthService>(std::move(services.healthProvider), true);
    restoreSpace();
    m_sound->selectSpace(m_selectedSpace, false);
    setWelcomeEnabled(true);
}

PlenkStore::~PlenkStore() = default;

void PlenkStore::restoreModule()
{
    // Written straight into the selection: no guard, no cue, no shelf context, no rewrite.
    const auto stored = m_defaults->stringValue(lastModuleKey);
    const auto module = stored ? plenkModuleFromRawValue(*stored) : std::nullopt;
    m_selection = module && !isHidden(*module) ? *module : PlenkModule::home;
}

void PlenkStore::restoreSpace()
{
    // Older names are mapped, and the normalised name is written back unless it is stored already
    // (a database write at every start, in the way of the first window).
    const std::optional<QString> stored = m_defaults->stringValue(selectedSpaceKey);
    m_selectedSpace = spacePresetFromStoredValue(stored);
    if (stored != rawValue(m_selectedSpace))
        m_defaults->setValue(selectedSpaceKey, rawValue(m_selectedSpace));
}

void PlenkStore::playCue(InteractionSound cue)
{
    m_sound->playInteractionCue(cue);
}

// --- Observed setters -------------------------------------------------------------------------

void PlenkStore::setSelection(PlenkModule module)
{
    if (module == m_selection)
        return;
    m_selection = module;
    Q_EMIT selectionChanged(module);
}

void PlenkStore::setSelectedSpace(SpacePreset space)
{
    if (space == m_selectedSpace)
        return;
    m_selectedSpace = space;
    Q_EMIT selectedSpaceChanged(space);
}

void PlenkStore::setShelfReturnPosition(std::optional<ShelfPosition> position)
{
    if (position == m_shelfReturnPosition)
        return;
    m_shelfReturnPosition = std::move(position);
    Q_EMIT shelfReturnPositionChanged();
}

void PlenkStore::setShowingWelcome(bool showing)
{
    if (showing == m_isShowingWelcome)
        return;
    m_isShowingWelcome = showing;
    Q_EMIT isShowingWelcomeChanged(showing);
}

void PlenkStore::setWelcomeIsEnabledFlag(bool enabled)
{
    if (enabled == m_welcomeIsEnabled)
        return;
    m_welcomeIsEnabled = enabled;
    Q_EMIT welcomeIsEnabledChanged(enabled);
}

void PlenkStore::setKeepsRunningWhenClosed(bool keepsRunning)
{
    if (keepsRunning == m_keepsRunningWhenClosed)
        return;
    m_keepsRunningWhenClosed = keepsRunning;
    Q_EMIT keepsRunningWhenClosedChanged(keepsRunning);
}

// --- Navigation -------------------------------------------------------------------------------

void PlenkStore::select(PlenkModule target)
{
    if (isHidden(target) || target == m_selection)
        return;
    if (m_protectActiveDraft && !m_protectActiveDraft())
        return;
    // Only drafts that already exist can hold navigation up; asking must not build them.
    if (m_deferredStorage && !m_deferredStorage->drafts().prepareToClose())
        return;

    const PlenkModule leaving = m_selection;
    if (target == PlenkModule::shelf) {
        std::optional<ShelfPosition> position;
        const auto &rows = AppShelfItem::all();
        if (m_shelfReturnContext && m_shelfReturnContext->module == leaving) {
            position = ShelfPosition::forReturnContext(rows, *m_shelfReturnContext);
        } else if (opensFromShelf(leaving)) {
            // Opened some other way (the Go menu, a restored launch): find its tile in the catalogue.
            const auto row
                = std::ranges::find_if(rows, [leaving](const AppShelfItem &r) { return r.module == leaving; });
            if (row != rows.end())
                position = ShelfPosition::forReturnContext(rows, {row->id, shelfSectionFor(leaving), leaving});
        }
        setShelfReturnPosition(position);
        m_shelfReturnContext.reset();
    } else {
        setShelfReturnPosition(std::nullopt);
        if (m_shelfReturnContext && m_shelfReturnContext->module != target)
            m_shelfReturnContext.reset();
    }

    setSelection(target);
    m_defaults->setValue(lastModuleKey, rawValue(target));
    playCue(target == PlenkModule::home ? InteractionSound::panelClose : InteractionSound::panelOpen);
}

void PlenkStore::openModule(std::optional<PlenkModule> module)
{
    if (m_welcomeIsEnabled && !m_welcome->hasCompleted()) {
        setShowingWelcome(true);
        return;
    }
    if (module)
        select(*module);
}

void PlenkStore::openShelfItem(const QString &itemID)
{
    if (m_selection != PlenkModule::shelf)
        return;
    const auto &rows = AppShelfItem::all();
    const auto row = std::ranges::find_if(rows, [&itemID](const AppShelfItem &r) { return r.id == itemID; });
    if (row == rows.end() || !row->module)
        return;
    m_shelfReturnContext = ShelfReturnContext {row->id, shelfSectionFor(*row->module), *row->module};
    select(*row->module);
}

// --- Space ------------------------------------------------------------------------------------

void PlenkStore::selectSpace(SpacePreset space)
{
    if (space == m_selectedSpace)
        return;
    setSelectedSpace(space);
    m_defaults->setValue(selectedSpaceKey, rawValue(space));
    m_sound->selectSpace(space, true);
}

// --- Welcome ----------------------------------------------------------------------------------

void PlenkStore::setWelcomeEnabled(bool enabled)
{
    setWelcomeIsEnabledFlag(enabled);
    setShowingWelcome(enabled && !m_welcome->hasCompleted());
    if (m_isShowingWelcome)
        m_sound->suspend();
}

WelcomeDraft PlenkStore::currentWelcomeDraft() const
{
    return WelcomeDraft {
        .space = m_selectedSpace,
        .volume = normalizedVolume(m_sound->volume()),
        .isMuted = m_sound->isMuted(),
        .isAmbientEnabled = m_sound->isAmbientEnabled(),
    };
}

void PlenkStore::completeWelcome(const WelcomeDraft &draft)
{
    if (!m_isShowingWelcome)
        return;
    const bool firstRun = !m_welcome->hasCompleted();
    m_sound->commitWelcome(firstRun, [this, &draft] { applyWelcomeChoices(draft); });
    m_welcome->markCompleted();
    select(PlenkModule::home);
    setShowingWelcome(false);
    playCue(InteractionSound::success);
}

void PlenkStore::cancelWelcome()
{
    // A first welcome cannot be cancelled, only completed.
    if (!m_welcome->hasCompleted() || !m_isShowingWelcome)
        return;
    if (m_sound->welcomePreviewTrack()) {
        m_sound->cancelWelcomePreview();
        m_sound->applyAmbient(true, ambientFadeSeconds);
    }
    setShowingWelcome(false);
    playCue(InteractionSound::panelClose);
}

void PlenkStore::revisitWelcome()
{
    if (m_isShowingWelcome)
        return;
    // Opening plays its cue first; sound is not suspended for a revisit.
    playCue(InteractionSound::panelOpen);
    setShowingWelcome(true);
}

void PlenkStore::applyWelcomeChoices(const WelcomeDraft &draft)
{
    m_sound->setMuted(draft.isMuted);
    m_sound->setVolume(draft.volume);
    m_sound->setAmbientEnabled(draft.isAmbientEnabled);
    selectSpace(draft.space);
}

// --- Visibility gating ------------------------------------------------------------------------

bool PlenkStore::displayGateIsOpen() const
{
    return m_companionIsVisible || (m_dashboardIsVisible && m_appIsActive);
}

void PlenkStore::updateHealthRefresh()
{
    // Starting reads at once and does nothing while running; stopping is harmless when idle.
    if (displayGateIsOpen())
        m_healthService->startRefreshing();
    else
        m_healthService->stopRefreshing();
}

void PlenkStore::updateFocusDisplay()
{
    // The session restarts or stops its display ticker itself, and only on a real change.
    m_focus->setDisplayVisible(displayGateIsOpen());
}

void PlenkStore::setDashboardVisible(bool visible)
{
    m_dashboardIsVisible = visible;
    updateHealthRefresh();
    updateFocusDisplay();
    if (!visible)
        m_focus->tickAndCheckpoint(); // skipped while a decision is pending or quitting
}

void PlenkStore::setAppActive(bool active)
{
    const bool wasActive = std::exchange(m_appIsActive, active);
    if (active) {
        updateHealthRefresh();
        updateFocusDisplay();
        return;
    }
    // A welcome preview must not outlive the application's focus.
    if (m_sound->welcomePreviewTrack()) {
        m_sound->cancelWelcomePreview();
        m_sound->applyAmbient(true, ambientFadeSeconds);
    }
    updateHealthRefresh();
    updateFocusDisplay();
    // Saved when the application resigns active, not when a window first shows before the
    // desktop has activated it (a write and a disk flush in the way of the first window).
    if (wasActive)
        m_focus->tickAndCheckpoint(); // skipped while a decision is pending or quitting
}

// --- Deferred services ------------------------------------------------------------------------

DeferredServices &PlenkStore::deferred()
{
    if (!m_deferredStorage)
        m_deferredStorage = m_makeDeferredServices(*m_defaults);
    if (!m_deferredStorage) // a factory that gave nothing must not leave callers with a null record
        m_deferredStorage = DeferredServices::make(*m_defaults);
    return *m_deferredStorage;
}

// --- Leaving --------------------------------------------------------------------------------

namespace {

void reportUnshownRefusal(const ExitAlert &alert)
{
    std::fprintf(stderr, "plenk: %s %s\n", qPrintable(alert.messageText), qPrintable(alert.informativeText));
    std::fflush(stderr);
}

} // namespace

bool PlenkStore::confirmExit(const QString &action)
{
    // Nothing can be unsaved before the deferred services exist; asking must not build them.
    if (!m_deferredStorage)
        return true;
    // Asked again from inside its own alert (another close or quit request reached us through the
    // alert's event loop): the user is already being told; that request waits for the answer.
    if (m_confirmingExit)
        return false;
    const QScopedValueRollback confirming(m_confirmingExit, true);

    if (m_deferredStorage->pocket().isBusy() || m_deferredStorage->desks().isBusy()) {
        const ExitAlert alert = exitBusyAlert(action);
        if (m_exitAlerts)
            m_exitAlerts->showBusy(alert);
        else
            reportUnshownRefusal(alert);
        return false;
    }
    if (checkDraftsBeforeLeaving())
        return true;

    const ExitAlert alert = exitUnsavedAlert(deferred().drafts().errorMessage(), action);
    if (!m_exitAlerts) {
        reportUnshownRefusal(alert);
        return false;
    }
    if (m_exitAlerts->showUnsaved(alert) != ExitAlertPresenter::UnsavedChoice::tryAgain)
        return false;
    // One more try, and no second alert whatever it gives.
    return checkDraftsBeforeLeaving();
}

bool PlenkStore::checkDraftsBeforeLeaving()
{
    if (m_protectActiveDraft && !m_protectActiveDraft())
        return false;
    return deferred().drafts().prepareToClose();
}

bool PlenkStore::commitDraftsWithoutAsking()
{
    if (!m_deferredStorage)
        return true;
    LocalDrafts &drafts = m_deferredStorage->drafts();
    if (drafts.prepareToClose())
        return true;
    std::fprintf(stderr, "plenk: the drafts could not be written before quitting: %s\n",
        qPrintable(drafts.errorMessage().value_or(QStringLiteral("no reason given"))));
    std::fflush(stderr);
    return false;
}

} // namespace plenk
