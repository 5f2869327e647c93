#pragma once

#include "app/DeferredServices.h"
#include "app/PlenkStore.h"
#include "app/standins/StandInCallLog.h"
#include "collections/DraftFixtures.h"
#include "platform/UserDefaults.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusPreferences.h"
#include "focus/FocusSession.h"
#include "focus/FocusSessionFakes.h"
#include "focus/notifications/FakeFocusNotificationProvider.h"
#include "focus/notifications/FocusNotifications.h"
#include "settings/WelcomeState.h"
#include "sound/RecordingSoundBackend.h"
#include "sound/SoundService.h"
#include "utilities/FakeKeepAwakeProvider.h"
#include "utilities/KeepAwakeSession.h"
#include "app/PlenkApp.h"
#include "utilities/health/FakeSystemHealthProvider.h"

#include <QCborValue>
#include <QHash>

#include <memory>

// A real store over in-memory settings, with every stand-in it talks to (and the health provider)
// recording into one log.
struct StoreFixture {
    explicit StoreFixture(
        const QHash<QString, QCborValue> &settings = {}, bool welcomeCompleted = true, bool withNotifications = true)
    {
        using namespace plenk;
        auto settingsStore = platform::UserDefaults::inMemory();
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            settingsStore->setValue(it.key(), it.value());
        defaults = settingsStore.get();

        // The real sound service over a backend that writes its requests into the same log.
        auto recording = std::make_unique<RecordingSoundBackend>(&log.mutableEntries());
        backend = recording.get();
        auto soundService = std::make_unique<SoundService>(
            *settingsStore, std::move(recording), 6.0, std::make_unique<ManualPreviewClock>(&previewWaits));
        sound = soundService.get();
        auto preferences = std::make_unique<FocusPreferences>(*settingsStore);
        std::unique_ptr<FocusNotifications> focusNotifications;
        if (withNotifications) {
            auto fakeProvider = std::make_unique<plenk::test::FakeFocusNotificationProvider>();
            provider = fakeProvider.get();
            focusNotifications = std::make_unique<FocusNotifications>(
                std::move(fakeProvider), preferences->notificationsEnabled(), [this] { return clock.continuous; });
            notifications = focusNotifications.get();
        }
        // The real session over a hand-set clock, a snapshot file in memory and timers fired by hand.
        auto memory = std::make_unique<focus_fakes::MemoryStorage>();
        focusStorage = memory.get();
        auto session = std::make_unique<FocusSession>(
            1500.0, clock.function(), std::move(memory), [](const FocusNotificationIntent &) {}, [](FocusCue) {},
            timers.factory());
        focus = session.get();
        if (welcomeCompleted)
            settingsStore->setValue(QStringLiteral("plenk.welcome.completed.v1"), true);
        auto welcomeState = std::make_unique<WelcomeState>(*settingsStore);
        welcome = welcomeState.get();
        // The log shows when the welcome became completed, among the other services' calls.
        QObject::connect(welcome, &WelcomeState::hasCompletedChanged, welcome,
            [this] { log.record(QStringLiteral("welcome.markCompleted")); });

        // The real coffee mug over the hand-set clock and a fake hold, with its cues in the log.
        auto keepAwake = std::make_unique<plenk::test::FakeKeepAwakeProvider>();
        coffeeProvider = keepAwake.get();
        auto coffee = std::make_unique<KeepAwakeSession>(
            KeepAwakeDuration::thirtyMinutes, std::move(keepAwake), [this] { return std::optional(clock.continuous); },
            [soundService = sound](
                KeepAwakeSound keepAwakeSound) { playKeepAwakeSound(*soundService, keepAwakeSound); });
        auto countingHealth = std::make_unique<FakeSystemHealthProvider>(&log.mutableEntries());
        health = countingHealth.get();

        store = std::make_unique<PlenkStore>(PlenkStore::Services {
            .defaults = std::move(settingsStore),
            .sound = std::move(soundService),
            .focus = std::move(session),
            .focusPreferences = std::move(preferences),
            .focusNotifications = std::move(focusNotifications),
            .welcome = std::move(welcomeState),
            .coffee = std::move(coffee),
            .healthProvider = std::move(countingHealth),
            .makeDeferredServices =
                [this](platform::UserDefaults &d) {
                    ++deferredBuilds;
                    // The real drafts store over a drafts file in memory, or on disk when a
                    // test named one before the services were built.
                    std::unique_ptr<DraftStorage> storage;
                    if (draftsFile.isEmpty()) {
                        auto inMemory = std::make_unique<draft_fixtures::MemoryDraftStorage>();
                        draftStorage = inMemory.get();
                        storage = std::move(inMemory);
                    } else {
                        storage = std::make_unique<DraftFileStorage>(draftsFile);
                    }
                    auto keeper = std::make_unique<LocalDrafts>(std::move(storage));
                    drafts = keeper.get();
                    return DeferredServices::make(d, {.drafts = std::move(keeper)});
                },
        });
    }
    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    // The cues the backend was asked to play, in order.
    [[nodiscard]] QStringList cues() const
    {
        QStringList played;
        for (const QString &entry : log.entries()) {
            if (entry.startsWith(u"play(") && entry.endsWith(u')'))
                played.append(entry.mid(5, entry.size() - 6));
            else if (entry == u"playFocusCompletion")
                played.append(entry);
        }
        return played;
    }

    // Position of the first entry starting with `prefix`, or -1.
    [[nodiscard]] qsizetype indexOf(const QString &prefix) const
    {
        const QStringList &entries = log.entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).startsWith(prefix))
                return i;
        }
        return -1;
    }

    plenk::StandInCallLog log;
    plenk::platform::UserDefaults *defaults = nullptr;
    plenk::SoundService *sound = nullptr;
    RecordingSoundBackend *backend = nullptr;
    std::vector<std::shared_ptr<ManualPreviewClock::Wait>> previewWaits;
    focus_fakes::Clock clock;
    focus_fakes::Timers timers;
    plenk::FocusSession *focus = nullptr;
    focus_fakes::MemoryStorage *focusStorage = nullptr;
    plenk::test::FakeFocusNotificationProvider *provider = nullptr;
    plenk::FocusNotifications *notifications = nullptr;
    plenk::WelcomeState *welcome = nullptr;
    plenk::test::FakeKeepAwakeProvider *coffeeProvider = nullptr;
    plenk::LocalDrafts *drafts = nullptr;
    draft_fixtures::MemoryDraftStorage *draftStorage = nullptr; // none when draftsFile is set
    QString draftsFile;
    FakeSystemHealthProvider *health = nullptr; // counts readings, each also "health.reading" in the log
    int deferredBuilds = 0;
    std::unique_ptr<plenk::PlenkStore> store;
};
