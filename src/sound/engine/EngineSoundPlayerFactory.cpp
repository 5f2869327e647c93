/*
 * Turns WAV bytes and loop files into players, each a thin wrapper that hands its calls to one
 * engine voice. The engine's signals are passed on to the callbacks in m_events, with a table
 * keyed by voice slot leading from an ended voice back to its player. The caller owns the players,
 * while the table only points at them.
 */
#include "sound/engine/EngineSoundPlayerFactory.h"

#include "sound/engine/AudioEngine.h"
#include "sound/engine/WavReader.h"

namespace plenk {

namespace {

// The factory's players: each wraps one AudioEngine voice.
class NativePlayer final : public LocalSoundPlayer {
public:
    explicit NativePlayer(std::unique_ptr<AudioVoice> voice);
    ~NativePlayer() override;
    Q_DISABLE_COPY_MOVE(NativePlayer)

    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] float volume() const override;
    void setVolume(float volume) override;
    [[nodiscard]] double position() const override;
    void setPosition(double seconds) override;
    bool play() override;
    void stop() override;
    [[nodiscard]] int slot() const;

private:
    // Owned here, so the voice goes with its player; the player must therefore not outlive the
    // engine.
    std::unique_ptr<AudioVoice> m_voice;
};

NativePlayer::NativePlayer(std::unique_ptr<AudioVoice> voice)
    : m_voice(std::move(voice))
{
}

NativePlayer::~NativePlayer() = default;

bool NativePlayer::isPlaying() const
{
    return m_voice->isPlaying();
}

float NativePlayer::volume() const
{
    return m_voice->volume();
}

void NativePlayer::setVolume(float volume)
{
    m_voice->setVolume(volume);
}

double NativePlayer::position() const
{
    return m_voice->position();
}

void NativePlayer::setPosition(double seconds)
{
    m_voice->setPosition(seconds);
}

bool NativePlayer::play()
{
    return m_voice->play();
}

void NativePlayer::stop()
{
    m_voice->stop();
}

int NativePlayer::slot() const
{
    return m_voice->slot();
}

} // namespace

EngineSoundPlayerFactory::EngineSoundPlayerFactory(std::unique_ptr<AudioEngine> engine)
    : m_engine(std::move(engine))
{
    // The engine is also the context object, so the connection ends with it. The callbacks are
    // tested at each signal rather than here, so they may be set after construction or left empty.
    QObject::connect(m_engine.get(), &AudioEngine::voiceEnded, m_engine.get(), [this](int slot) {
        const auto found = m_players.find(slot);
        if (found != m_players.end() && m_events.ended)
            m_events.ended(*found->second);
    });
    QObject::connect(m_engine.get(), &AudioEngine::outputLost, m_engine.get(), [this] {
        if (m_events.outputChanged)
            m_events.outputChanged(false);
    });
    QObject::connect(m_engine.get(), &AudioEngine::outputRestored, m_engine.get(), [this] {
        if (m_events.outputChanged)
            m_events.outputChanged(true);
    });
}

bool EngineSoundPlayerFactory::isOutputAvailable() const
{
    return m_engine->isOutputAvailable();
}

EngineSoundPlayerFactory::~EngineSoundPlayerFactory() = default;

// Answers all `count` players or an empty list, never a shorter one. The bytes are read and
// converted once; the players share that source and differ only in their voice, so one cue can
// overlap itself.
std::vector<std::unique_ptr<LocalSoundPlayer>> EngineSoundPlayerFactory::makeCuePlayers(
    const QByteArray &bytes, int count)
{
    const auto clip = readWav(bytes);
    if (!clip)
        return {};
    const ClipSource *source = m_engine->addClip(*clip);
    if (!source)
        return {};
    std::vector<std::unique_ptr<LocalSoundPlayer>> players;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<AudioVoice> voice = m_engine->makeVoice(source, false);
        if (!voice)
            return {};
        auto player = std::make_unique<NativePlayer>(std::move(voice));
        m_players[player->slot()] = player.get();
        players.push_back(std::move(player));
    }
    return players;
}

// Null means the file was refused at once or no voice was free. A looping voice does not run out,
// so a later voiceEnded for it means that decoding failed or gave no frames.
std::unique_ptr<LocalSoundPlayer> EngineSoundPlayerFactory::makeLoopPlayer(const QString &path)
{
    const auto source = m_engine->addLoopFile(path);
    if (!source)
        return nullptr;
    std::unique_ptr<AudioVoice> voice = m_engine->makeVoice(*source, true);
    if (!voice)
        return nullptr;
    auto player = std::make_unique<NativePlayer>(std::move(voice));
    // Loop slots start at 128 and cue slots stay below that, so one table serves both without
    // clashes.
    m_players[player->slot()] = player.get();
    return player;
}

} // namespace plenk
