#pragma once

#include "utilities/KeepAwakeProvider.h"

#include <QList>

#include <coroutine>
#include <optional>

namespace plenk::test {

// A keep-awake hold in memory. Its start answers at once, or, with answerLater, when the test
// calls answer(); what it grants and how releases go are set per test.
class FakeKeepAwakeProvider final : public KeepAwakeProviding {
public:
    // What the next start does: fail with this error, or succeed; either way, whether the hold
    // is in force afterwards.
    std::optional<KeepAwakeError> startFailure;
    bool grants = true;
    bool answerLater = false;
    // How releases go: whether they report a failure, and whether the hold is still in force after.
    bool releaseFails = false;
    bool holdsAfterRelease = false;

    bool active = false;
    int releases = 0;
    // Also counts releases, for a test that outlives the provider.
    int *releaseCount = nullptr;
    QList<double> startedWith;

    [[nodiscard]] bool isActive() const override { return active; }

    QCoro::Task<std::expected<void, KeepAwakeError>> start(double seconds) override
    {
        startedWith.append(seconds);
        if (answerLater)
            co_await Gate {this};
        active = grants;
        if (startFailure)
            co_return std::unexpected(*startFailure);
        co_return std::expected<void, KeepAwakeError> {};
    }

    std::expected<void, KeepAwakeError> release() override
    {
        ++releases;
        if (releaseCount)
            ++*releaseCount;
        active = active && holdsAfterRelease;
        if (releaseFails)
            return std::unexpected(KeepAwakeError::releaseFailed);
        return {};
    }

    [[nodiscard]] bool isWaiting() const { return static_cast<bool>(m_waiting); }
    // Lets a start that is waiting for its answer go on.
    void answer()
    {
        if (m_waiting)
            std::exchange(m_waiting, {}).resume();
    }

private:
    struct Gate {
        FakeKeepAwakeProvider *provider;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { provider->m_waiting = waiting; }
        void await_resume() const noexcept { }
    };

    std::coroutine_handle<> m_waiting;
};

} // namespace plenk::test
