#pragma once

#include "sound/engine/LocalSoundPlayer.h"
#include "sound/engine/SoundClock.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace plenk::testing {

// A clock whose time moves only when the test says so; scheduled calls run in due order.
class ManualSoundClock final : public SoundClock {
public:
    struct Shared {
        double now = 100.0;
        struct Call {
            double due;
            int order;
            std::function<void()> callback;
            std::shared_ptr<bool> alive;
        };
        std::vector<Call> calls;
        int nextOrder = 0;
        // Run after every call the clock makes, so a test can check an invariant at every step.
        std::function<void()> afterEachCall;
    };

    explicit ManualSoundClock(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    double now() override { return m_shared->now; }
    std::unique_ptr<ScheduledCall> callAfter(double seconds, std::function<void()> callback) override
    {
        auto alive = std::make_shared<bool>(true);
        m_shared->calls.push_back({m_shared->now + seconds, m_shared->nextOrder++, std::move(callback), alive});
        return std::make_unique<Handle>(alive);
    }

    // Moves time forward by `seconds`, running every call that falls due on the way at its time.
    static void advance(Shared &shared, double seconds)
    {
        const double end = shared.now + seconds;
        for (;;) {
            std::erase_if(shared.calls, [](const Shared::Call &call) { return !*call.alive; });
            auto next = std::min_element(shared.calls.begin(), shared.calls.end(),
                [](const auto &a, const auto &b) { return a.due < b.due || (a.due == b.due && a.order < b.order); });
            if (next == shared.calls.end() || next->due > end + 1e-12)
                break;
            shared.now = std::max(shared.now, next->due);
            Shared::Call call = std::move(*next);
            shared.calls.erase(next);
            *call.alive = false;
            call.callback();
            if (shared.afterEachCall)
                shared.afterEachCall();
        }
        shared.now = end;
    }

    static int pendingCalls(Shared &shared)
    {
        return int(std::count_if(
            shared.calls.begin(), shared.calls.end(), [](const Shared::Call &call) { return *call.alive; }));
    }

private:
    class Handle final : public ScheduledCall {
    public:
        explicit Handle(std::shared_ptr<bool> alive)
            : m_alive(std::move(alive))
        {
        }
        ~Handle() override { *m_alive = false; }
        Handle(const Handle &) = delete;
        Handle &operator=(const Handle &) = delete;

    private:
        std::shared_ptr<bool> m_alive;
    };

    std::shared_ptr<Shared> m_shared;
};

// What a fake player did, kept after the player itself is gone.
struct FakePlayerState {
    QString name; // the cue file's bytes, or the loop file's base name
    bool looping = false;
    bool playing = false;
    bool refuse = false;
    float volume = -1.0f;
    double position = 0;
    int plays = 0;
    int stops = 0;
    std::vector<float> volumes; // every volume set, in order
};

class FakePlayer final : public LocalSoundPlayer {
public:
    explicit FakePlayer(std::shared_ptr<FakePlayerState> state)
        : m_state(std::move(state))
    {
    }
    bool isPlaying() const override { return m_state->playing; }
    float volume() const override { return m_state->volume; }
    void setVolume(float volume) override
    {
        m_state->volume = volume;
        m_state->volumes.push_back(volume);
    }
    double position() const override { return m_state->position; }
    void setPosition(double seconds) override { m_state->position = seconds; }
    bool play() override
    {
        ++m_state->plays;
        if (m_state->refuse)
            return false;
        m_state->playing = true;
        return true;
    }
    void stop() override
    {
        ++m_state->stops;
        m_state->playing = false;
    }

private:
    std::shared_ptr<FakePlayerState> m_state;
};

// Makes fake players and keeps every player's state for the test to inspect. Cue bytes that
// read "bad" are refused, as unplayable data would be.
class FakePlayerFactory final : public SoundPlayerFactory {
public:
    struct Shared {
        std::vector<std::shared_ptr<FakePlayerState>> cues;
        std::vector<std::shared_ptr<FakePlayerState>> loops;
        QStringList refusedLoops; // base names whose loop player cannot be made
        QStringList refusingLoops; // base names whose loop player refuses every start
    };

    explicit FakePlayerFactory(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    std::vector<std::unique_ptr<LocalSoundPlayer>> makeCuePlayers(const QByteArray &bytes, int count) override
    {
        if (bytes.trimmed() == "bad")
            return {};
        std::vector<std::unique_ptr<LocalSoundPlayer>> players;
        for (int i = 0; i < count; ++i) {
            auto state = std::make_shared<FakePlayerState>();
            state->name = QString::fromUtf8(bytes.trimmed());
            m_shared->cues.push_back(state);
            players.push_back(std::make_unique<FakePlayer>(state));
        }
        return players;
    }

    std::unique_ptr<LocalSoundPlayer> makeLoopPlayer(const QString &path) override
    {
        const QString base = path.section(u'/', -1).section(u'.', 0, 0);
        if (m_shared->refusedLoops.contains(base))
            return nullptr;
        auto state = std::make_shared<FakePlayerState>();
        state->name = base;
        state->looping = true;
        state->refuse = m_shared->refusingLoops.contains(base);
        m_shared->loops.push_back(state);
        return std::make_unique<FakePlayer>(state);
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace plenk::testing
