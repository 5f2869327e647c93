#pragma once

// The service types the store and the composition root are written against, declared only: a
// change to one service's header rebuilds the files that use that service, not every file that
// reaches the store. Until a service's subsystem lands, its name here is an alias of a stand-in
// in app/standins/; replacing the alias by the real header is all the store needs.

#include "app/standins/HeldServiceStandIns.h"

namespace plenk {

// Focus
class FocusClockReading;
class SystemFocusClock;
class FocusNotificationIntent;
class FocusNotifications;
class FocusPreferences;
class FocusSession;
enum class FocusCue;

// Sound
class SoundBackend;
class SoundService;
struct WelcomeDraft;
enum class InteractionSound;

// Screens and settings
class DashboardLayout;
class FeedbackDraft;
class LivingSpacePreferences;
class MinesweeperSession;
class PersonalAppShelf;
class ReadingPreferences;
class SolitaireSession;
class WelcomeState;

// Computer utilities
class KeepAwakeSession;
class SystemHealthService;
class UtilityImageController;
enum class KeepAwakeSound;

// Drafts
class LocalDrafts;

} // namespace plenk
