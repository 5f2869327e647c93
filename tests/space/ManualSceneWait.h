/*
 * Replaces timed waits with ones that a test ends by hand. The factory gives ownership of each
 * wait to its caller and keeps only a guarded pointer, which turns null once that wait is deleted.
 */
#pragma once

#include "space/views/SceneWait.h"

#include <QList>
#include <QPointer>

#include <memory>

// Waits that fire only when a test says so. Every wait made is kept in `made` (in order).
struct ManualSceneWaits {
    class Wait final : public plenk::SceneWait {
    public:
        void start(double seconds) override
        {
            m_active = true;
            m_seconds = seconds;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        double seconds() const { return m_seconds; }
        void fire()
        {
            // Cleared before the signal, so a slot that calls start() again leaves the wait
            // active.
            m_active = false;
            Q_EMIT timeout();
        }

    private:
        bool m_active = false;
        double m_seconds = 0;
    };

    QList<QPointer<Wait>> made;

    plenk::SceneWaitFactory factory()
    {
        return [this] {
            auto wait = std::make_unique<Wait>();
            made.append(wait.get());
            return std::unique_ptr<plenk::SceneWait>(std::move(wait));
        };
    }
};
