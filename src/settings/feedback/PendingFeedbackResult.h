#pragma once

#include "settings/feedback/FeedbackSubmission.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace plenk {

// A submission result that arrives later, awaited by one coroutine and resumed directly (not
// through the event loop), so completing it while its owner is torn down cannot strand the
// waiting coroutine. Shared by the producer and the waiter; the first complete() wins.
class PendingFeedbackResult final : public std::enable_shared_from_this<PendingFeedbackResult> {
public:
    PendingFeedbackResult() = default;
    PendingFeedbackResult(const PendingFeedbackResult &) = delete;
    PendingFeedbackResult &operator=(const PendingFeedbackResult &) = delete;

    void complete(FeedbackSubmissionResult result)
    {
        if (m_result)
            return;
        m_result = result;
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }
    [[nodiscard]] bool isComplete() const { return m_result.has_value(); }

    // co_await pending->wait(): the awaiter may be copied freely, the state stays shared.
    struct Awaiter {
        std::shared_ptr<PendingFeedbackResult> pending;
        [[nodiscard]] bool await_ready() const noexcept { return pending->m_result.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { pending->m_waiter = waiter; }
        [[nodiscard]] FeedbackSubmissionResult await_resume() const { return *pending->m_result; }
    };
    [[nodiscard]] Awaiter wait() { return {shared_from_this()}; }

private:
    std::optional<FeedbackSubmissionResult> m_result;
    std::coroutine_handle<> m_waiter;
};

} // namespace plenk
