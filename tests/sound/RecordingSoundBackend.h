/*
 * Stands in for the sound output and the preview timer, so that a test sees which requests were
 * made and decides how they turn out. Requests to the backend become lines of text in a list the
 * test owns, while its answers come from public fields the test may change between calls. Failures
 * and output changes happen only when the test reports them, through handlers registered earlier.
 * The clock likewise keeps its waits in the test's list and never runs a callback itself.
 */
#pragma once

#include "sound/PreviewClock.h"
#include "sound/SoundBackend.h"

#include <QStringList>

#include <vector>

// A backend that writes every request into a log, accepts every layer unless told to refuse it,
// and plays every cue unless told not to.
class RecordingSoundBackend final : public plenk::SoundBackend {
public:
    // Not owned, so the list must outlive the backend; with null, requests are still answered but
    // leave no trace.
    QStringList *log = nullptr;
    // Refusal affects only the returned set: a refused layer still appears in the logged request.
    plenk::AmbientTrackSet refusedTracks;
    bool playAnswer = true;
    bool focusCompletionAnswer = true;
    int cueCount = 5;

    explicit RecordingSoundBackend(QStringList *calls)
        : log(calls)
    {
    }

    [[nodiscard]] AmbientFailureHandler onAmbientPlaybackFailure() const override { return m_handler; }
    void setOnAmbientPlaybackFailure(AmbientFailureHandler handler) override { m_handler = std::move(handler); }
    [[nodiscard]] int availableCueCount() const override { return cueCount; }
    void setMuted(bool muted) override { record(QStringLiteral("setMuted(%1)").arg(muted ? u"true" : u"false")); }
    void setVolume(double volume) override { record(QStringLiteral("setVolume(%1)").arg(volume)); }
    void setInteractionVolume(double volume) override
    {
        record(QStringLiteral("setInteractionVolume(%1)").arg(volume));
    }
    void setSpace(plenk::SpacePreset space) override { record(u"setSpace("_qs + plenk::rawValue(space) + u')'); }
    plenk::AmbientTrackSet setAmbient(const plenk::AmbientLevels &gains, double fade) override
    {
        // Numbers are logged in their short form, so a fade of 1.0 reads "1"; empty gains with a
        // fade of 0.5 give "setAmbient(; 0.5)".
        record(u"setAmbient("_qs + describe(gains) + QStringLiteral("; %1)").arg(fade));
        return accepted(gains);
    }
    plenk::AmbientTrackSet previewAmbient(const plenk::AmbientLevels &gains, double volume, double fade) override
    {
        record(u"previewAmbient("_qs + describe(gains) + QStringLiteral("; %1; %2)").arg(volume).arg(fade));
        return accepted(gains);
    }
    void stopAmbient(bool fadeOut) override
    {
        record(fadeOut ? QStringLiteral("stopAmbient(fade)") : QStringLiteral("stopAmbient(now)"));
    }
    bool play(plenk::InteractionSound cue) override
    {
        // Logged before answering, so a cue that is turned down is recorded too.
        record(u"play("_qs + plenk::rawValue(cue) + u')');
        return playAnswer;
    }
    bool playFocusCompletion() override
    {
        record(QStringLiteral("playFocusCompletion"));
        return focusCompletionAnswer;
    }
    void stopAll() override { record(QStringLiteral("stopAll")); }

    void setOnOutputChanged(OutputHandler handler) override { m_outputHandler = std::move(handler); }
    [[nodiscard]] bool isOutputAvailable() const override { return outputAvailable; }
    // Reports the output going away or coming back.
    void setOutput(bool available)
    {
        // Set before the handler runs, so a handler that asks isOutputAvailable() gets the new
        // state. Repeating the same value calls the handler again.
        outputAvailable = available;
        if (m_outputHandler)
            m_outputHandler(available);
    }
    bool outputAvailable = true;

    // Reports a layer that failed after its request was answered.
    void fail(plenk::AmbientTrack track) const
    {
        // Leaves refusedTracks alone, so a later request for the same layer is still accepted.
        if (m_handler)
            m_handler(track);
    }

    static QString describe(const plenk::AmbientLevels &gains)
    {
        QStringList parts;
        // Entries follow the container's own order, which expected log texts must match.
        for (const auto &[track, level] : gains)
            parts.append(plenk::rawValue(track) + u'=' + QString::number(level));
        return parts.join(u',');
    }

private:
    void record(const QString &call) const
    {
        if (log)
            log->append(call);
    }
    plenk::AmbientTrackSet accepted(const plenk::AmbientLevels &gains) const
    {
        plenk::AmbientTrackSet result;
        // Levels play no part here: a layer requested at 0 counts as accepted unless refused.
        for (const auto &entry : gains) {
            if (!refusedTracks.contains(entry.first))
                result.insert(entry.first);
        }
        return result;
    }

    AmbientFailureHandler m_handler;
    OutputHandler m_outputHandler;
};

// A preview clock driven by hand: each wait is kept, and a test fires it when it likes.
class ManualPreviewClock final : public plenk::PreviewClock {
public:
    struct Wait {
        double seconds = 0;
        std::function<void()> wake;
        // Set once the handle is destroyed; wake stays callable, so a test must check this flag
        // before firing.
        bool cancelled = false;
    };
    std::vector<std::shared_ptr<Wait>> *waits = nullptr;

    explicit ManualPreviewClock(std::vector<std::shared_ptr<Wait>> *list)
        : waits(list)
    {
    }

    [[nodiscard]] std::unique_ptr<plenk::PreviewWait> wait(double seconds, std::function<void()> wake) override
    {
        auto entry = std::make_shared<Wait>(Wait {seconds, std::move(wake), false});
        // The list and the handle share the entry, so it can still be inspected after the caller
        // drops the handle. The list pointer must not be null here.
        waits->push_back(entry);
        return std::make_unique<Handle>(entry);
    }

private:
    class Handle final : public plenk::PreviewWait {
    public:
        explicit Handle(std::shared_ptr<Wait> entry)
            : m_entry(std::move(entry))
        {
        }
        ~Handle() override { m_entry->cancelled = true; }

    private:
        std::shared_ptr<Wait> m_entry;
    };
};
