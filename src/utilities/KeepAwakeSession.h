#pragma once

#include "utilities/KeepAwakeProvider.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace plenk::platform {
class BootTimeTimer;
}

namespace plenk {

// The coffee mug: a timer that holds the keep-awake for the chosen duration and lets it go when
// the time is up, when the user stops it, when the application quits or when the system ended
// the hold first. Lives on the main thread; nothing of it is saved.
class KeepAwakeSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeepAwakeSession)
public:
    // Seconds on a clock that keeps counting while the computer sleeps; none when it cannot be read.
    using Clock = std::function<std::optional<double>()>;
    using SoundCallback = std::function<void(KeepAwakeSound)>;

    // The sentences of the session's failures.
    static const QString rejectedStartSentence;
    static const QString uncleanStartSentence;
    static const QString earlyEndSentence;
    static const QString stillActiveSentence;
    static const QString stopProblemSentence;

    KeepAwakeSession(KeepAwakeDuration selectedDuration, std::unique_ptr<KeepAwakeProviding> provider, Clock now,
        SoundCallback onSound, std::optional<double> durationOverride = std::nullopt, QObject *parent = nullptr);
    // Stops the ticker and releases the hold, ignoring a failure.
    ~KeepAwakeSession() override;

    [[nodiscard]] KeepAwakeDuration selectedDuration() const { return m_selectedDuration; }
    [[nodiscard]] KeepAwakePhase phase() const { return m_phase; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] double remainingInterval() const { return m_remainingInterval; }
    [[nodiscard]] double activeDuration() const { return m_activeDuration; }
    // True from a start's request until the provider has answered.
    [[nodiscard]] bool isStarting() const { return m_starting; }
    [[nodiscard]] bool isTicking() const;

    // Starts the hold and, once it is in force, the timer. Does nothing while running or starting.
    QCoro::Task<> start();
    // Releases the hold and ends in `phase`; a hold still in force keeps everything as it is.
    void finish(KeepAwakePhase phase, std::optional<KeepAwakeSound> sound);
    // The Stop button: finishes a running timer as stopped with the stop sound.
    void stop();
    void tick();
    // Releases without a sound; a hold granted to a start still in flight is released on arrival.
    void stopForQuit();

    // "mm:ss" of the remaining time, rounded up; minutes are not wrapped at 60.
    [[nodiscard]] QString remainingText() const;
    // The share of the running timer still to go, in 0...1.
    [[nodiscard]] double progress() const;

    void setSelectedDuration(KeepAwakeDuration duration);

Q_SIGNALS:
    void selectedDurationChanged();
    void phaseChanged();
    void errorChanged();
    void remainingIntervalChanged();
    void activeDurationChanged();
    void isStartingChanged();

private:
    void begin(double duration, double startTime);
    void reset(KeepAwakePhase phase);
    void startTicker();
    void stopTicker();
    [[nodiscard]] double readClock() const;

    void setPhase(KeepAwakePhase phase);
    void setError(std::optional<QString> error);
    void setRemainingInterval(double interval);
    void setActiveDuration(double duration);
    void setStarting(bool starting);

    KeepAwakeDuration m_selectedDuration;
    KeepAwakePhase m_phase = KeepAwakePhase::idle;
    std::optional<QString> m_error;
    double m_remainingInterval;
    double m_activeDuration;
    std::unique_ptr<KeepAwakeProviding> m_provider;
    Clock m_now;
    SoundCallback m_onSound;
    std::optional<double> m_durationOverride;
    std::optional<double> m_deadline;
    std::optional<double> m_latestTime;
    std::unique_ptr<platform::BootTimeTimer> m_ticker;
    bool m_starting = false;
    bool m_quitWhileStarting = false;
};

} // namespace plenk
