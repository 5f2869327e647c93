#pragma once

#include "sound/engine/LocalSoundPlayer.h"

#include <map>
#include <memory>
#include <vector>

namespace plenk {

class AudioEngine;

// Makes players on the voices of an engine it owns (or one it is given).
class EngineSoundPlayerFactory final : public SoundPlayerFactory {
public:
    explicit EngineSoundPlayerFactory(std::unique_ptr<AudioEngine> engine);
    ~EngineSoundPlayerFactory() override;
    Q_DISABLE_COPY_MOVE(EngineSoundPlayerFactory)

    [[nodiscard]] AudioEngine &engine() { return *m_engine; }
    [[nodiscard]] std::vector<std::unique_ptr<LocalSoundPlayer>> makeCuePlayers(
        const QByteArray &bytes, int count) override;
    [[nodiscard]] std::unique_ptr<LocalSoundPlayer> makeLoopPlayer(const QString &path) override;
    void setEvents(Events events) override { m_events = std::move(events); }
    [[nodiscard]] bool isOutputAvailable() const override;

private:
    std::unique_ptr<AudioEngine> m_engine;
    Events m_events;
    // Every player made, by engine slot; players are destroyed before the factory.
    std::map<int, LocalSoundPlayer *> m_players;
};

} // namespace plenk
