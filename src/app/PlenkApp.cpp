/*
 * Builds the services in dependency order and gives them to the store, then puts the delegate and
 * quit coordinator on top. The free functions are the bodies of the closures wired here: a Focus
 * session's intents go to the notifications, and its cues and those of the coffee session go to
 * the sound service. The closures capture raw pointers to objects that the store comes to own, and
 * to the clock, so those objects must live as long as a closure can still be called.
 */
#include "app/PlenkApp.h"

#include "app/PlenkAppDelegate.h"
#include "app/PlenkStore.h"
#include "app/QuitCoordinator.h"
#include "focus/FocusClock.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusPreferences.h"
#include "focus/FocusRecoveryFileStorage.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "focus/notifications/NativeFocusNotificationProvider.h"
#include "focus/notifications/NotificationCentre.h"
#include "settings/WelcomeState.h"
#include "sound/engine/LocalSoundBackend.h"
#include "sound/InteractionSound.h"
#include "sound/SoundBackend.h"
#include "sound/SoundService.h"
#include "utilities/KeepAwakeProvider.h"
#include "utilities/KeepAwakeSession.h"
#include "utilities/SystemKeepAwakeProvider.h"
#include "platform/AppPaths.h"
#include "platform/Clocks.h"
#include "platform/ResourceBundle.h"
#include "platform/UserDefaults.h"

namespace plenk {

double focusClockNow(const FocusClockReading &clock)
{
    return sampleFocusClock(clock).continuousSeconds;
}

void forwardFocusNotificationIntent(FocusNotifications *notifications, const FocusNotificationIntent &intent)
{
    if (!notifications)
        return;
    if (intent == notifications->desired() && notifications->lastSucceeded())
        return;
    // The new intent is in place before the pass is scheduled, so the pass works towards it and
    // not the previous one.
    notifications->setDesired(intent);
    notifications->scheduleSync();
}

void playFocusSound(SoundService &sound, FocusCue cue)
{
    // There is no default case, so a compiler can point out a cue that was added to FocusCue but
    // not handled here; such a cue would play nothing.
    switch (cue) {
    case FocusCue::success:
        sound.playFocusCompletionSound();
        return;
    case FocusCue::buttonPress:
        sound.playInteractionCue(InteractionSound::buttonPress);
        return;
    }
}

void playKeepAwakeSound(SoundService &sound, KeepAwakeSound keepAwakeSound)
{
    sound.playInteractionCue(
        keepAwakeSound == KeepAwakeSound::complete ? InteractionSound::success : InteractionSound::buttonPress);
}

// The null backend makes the other constructor fall back to the local audio engine.
PlenkApp::PlenkApp(std::unique_ptr<platform::UserDefaults> defaults, const platform::AppPaths &paths)
    : PlenkApp(std::move(defaults), paths, nullptr)
{
}

PlenkApp::PlenkApp(std::unique_ptr<platform::UserDefaults> defaults, const platform::AppPaths &paths,
    std::unique_ptr<SoundBackend> soundBackend)
    : m_focusClock(std::make_unique<SystemFocusClock>())
    , m_notificationCentre(
          std::make_unique<NotificationCentre>(QDBusConnection::sessionBus(), NotificationCentreOptions::plenk()))
{
    Q_ASSERT(defaults);
    // The pointer is moved into the store at the end, but the object it owns stays where it is, so
    // references to it held by the services remain valid.
    platform::UserDefaults &settings = *defaults;
    const SystemFocusClock *clock = m_focusClock.get();

    auto focusStorage = std::make_unique<FocusRecoveryFileStorage>(FocusRecoveryFileStorage::defaultFilePath(paths));
    auto welcome = std::make_unique<WelcomeState>(settings);
    if (!soundBackend)
        soundBackend = std::make_unique<LocalSoundBackend>(platform::ResourceBundle::main());
    auto sound = std::make_unique<SoundService>(settings, std::move(soundBackend), welcomePreviewDuration);
    auto focusPreferences = std::make_unique<FocusPreferences>(settings);
    // Always built; the store holds it as optional only so that its users tolerate its absence.
    auto focusNotifications
        = std::make_unique<FocusNotifications>(std::make_unique<NativeFocusNotificationProvider>(*m_notificationCentre),
            focusPreferences->notificationsEnabled(), [clock] { return focusClockNow(*clock); });

    // Taken before the owners are moved into the store; moving a unique_ptr leaves the object's
    // address unchanged.
    SoundService *soundService = sound.get();
    FocusNotifications *notifications = focusNotifications.get();
    auto focus = std::make_unique<FocusSession>(
        focusDuration, FocusSession::sampleSystemClock(*clock), std::move(focusStorage),
        [notifications](
            const FocusNotificationIntent &intent) { forwardFocusNotificationIntent(notifications, intent); },
        [soundService](FocusCue cue) { playFocusSound(*soundService, cue); });
    // Restoring comes after the callbacks are wired, and before the store builds its settings sync
    // on this session.
    focus->restoreSavedSession();

    auto coffee = std::make_unique<KeepAwakeSession>(KeepAwakeDuration::thirtyMinutes,
        std::make_unique<SystemKeepAwakeProvider>(), &platform::bootTimeSeconds,
        [soundService](KeepAwakeSound keepAwakeSound) { playKeepAwakeSound(*soundService, keepAwakeSound); });

    // The empty factory makes the store use DeferredServices::make, and not before the deferred
    // services are first needed.
    m_store = std::make_unique<PlenkStore>(PlenkStore::Services {
        .defaults = std::move(defaults),
        .sound = std::move(sound),
        .focus = std::move(focus),
        .focusPreferences = std::move(focusPreferences),
        .focusNotifications = std::move(focusNotifications),
        .welcome = std::move(welcome),
        .coffee = std::move(coffee),
        .makeDeferredServices = {},
    });

    // Last: the delegate is handed the coffee mug and the store, which it holds weakly.
    m_delegate = std::make_unique<PlenkAppDelegate>();
    m_delegate->setCoffee(&m_store->coffee());
    m_delegate->setStore(m_store.get());
    m_quitCoordinator = std::make_unique<QuitCoordinator>(*m_delegate);
}

// Defined here, where the forward-declared member types are complete. Members go in reverse order
// of declaration, so the store and its closures are gone before the notification centre and the
// clock they use.
PlenkApp::~PlenkApp() = default;

} // namespace plenk
