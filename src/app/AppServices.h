#pragma once

// The service types the store and the composition root are written against. Until a service's
// subsystem lands, its name here is an alias of a stand-in in app/standins/; replacing the alias
// by the real header is all the store needs.

#include "app/standins/HeldServiceStandIns.h"
#include "collections/LocalDrafts.h"
#include "focus/FocusClock.h"
#include "games/minesweeper/MinesweeperSession.h"
#include "home/DashboardLayout.h"
#include "games/solitaire/SolitaireSession.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusPreferences.h"
#include "focus/FocusRecoveryFileStorage.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "settings/WelcomeState.h"
#include "settings/feedback/FeedbackDraft.h"
#include "shelf/PersonalAppShelf.h"
#include "sound/AmbientTrack.h"
#include "sound/InteractionSound.h"
#include "sound/SoundService.h"
#include "sound/WelcomeDraft.h"
#include "space/LivingSpacePreferences.h"
#include "ui/ReadingPreferences.h"
#include "utilities/KeepAwakeSession.h"
#include "utilities/health/SystemHealthService.h"
#include "utilities/UtilityImageController.h"

namespace plenk {

// Computer utilities

} // namespace plenk
