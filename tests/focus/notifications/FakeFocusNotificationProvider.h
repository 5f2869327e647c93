#pragma once

#include "focus/notifications/FocusNotificationProviding.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <optional>

namespace plenk::test {

// A scriptable notification centre. It keeps pending and delivered identifiers like the real one,
// logs every call, and can hold the calls of chosen operations until the test releases them; a
// held call reads the centre's state only when released.
class FakeFocusNotificationProvider final : public FocusNotificationProviding {
public:
    enum class Op {
        authorization,
        requestAlertAuthorization,
        pendingIdentifiers,
        deliveredIdentifiers,
        add,
        removePending,
        removeDelivered
    };

    struct Call {
        Op op;
        QStringList identifiers; // removals
        std::optional<FocusNotificationRequest> request; // add
    };

    // The centre's state.
    QStringList pending;
    QStringList delivered;
    FocusNotificationAuthorization status = FocusNotificationAuthorization::authorized;
    // What a permission request settles on; nullopt makes it fail (leaving `status` as it is).
    std::optional<FocusNotificationAuthorization> requestAnswer = FocusNotificationAuthorization::authorized;
    bool failAdd = false;
    // Pending identifiers that removal cannot clear.
    QSet<QString> stuck;
    // Identifiers held but not listed yet, as a request still on its way into the centre.
    QSet<QString> unlisted;

    QList<Call> calls;
    QSet<Op> held;

    [[nodiscard]] int heldCount() const { return static_cast<int>(m_waiting.size()); }
    // Resumes the oldest held call; false when none is held.
    bool releaseNext()
    {
        if (m_waiting.empty())
            return false;
        const auto handle = m_waiting.front();
        m_waiting.pop_front();
        handle.resume();
        return true;
    }
    void releaseAll()
    {
        while (releaseNext()) { }
    }

    [[nodiscard]] QList<Call> callsOf(Op op) const
    {
        QList<Call> found;
        for (const Call &call : calls) {
            if (call.op == op)
                found.append(call);
        }
        return found;
    }
    [[nodiscard]] QStringList added() const
    {
        QStringList identifiers;
        for (const Call &call : callsOf(Op::add))
            identifiers.append(call.request->identity.identifier());
        return identifiers;
    }
    // Identifiers passed to removals of this kind, in order, one list per call.
    [[nodiscard]] QList<QSet<QString>> removals(Op op) const
    {
        QList<QSet<QString>> lists;
        for (const Call &call : callsOf(op))
            lists.append(QSet<QString>(call.identifiers.cbegin(), call.identifiers.cend()));
        return lists;
    }

    // The centre shows a pending request.
    void deliver(const QString &identifier)
    {
        pending.removeAll(identifier);
        if (!delivered.contains(identifier))
            delivered.append(identifier);
    }

    QCoro::Task<FocusNotificationAuthorization> authorization() override
    {
        co_await gate(Call {Op::authorization, {}, std::nullopt});
        co_return status;
    }
    QCoro::Task<std::expected<FocusNotificationAuthorization, FocusNotificationFailure>>
    requestAlertAuthorization() override
    {
        co_await gate(Call {Op::requestAlertAuthorization, {}, std::nullopt});
        if (!requestAnswer)
            co_return std::unexpected(FocusNotificationFailure {NotificationCentreError::noServer});
        status = *requestAnswer;
        co_return status;
    }
    QCoro::Task<QStringList> pendingIdentifiers() override
    {
        co_await gate(Call {Op::pendingIdentifiers, {}, std::nullopt});
        QStringList listed = pending; // a copy: QCoro moves from a non-const lvalue given to co_return
        for (const QString &identifier : unlisted)
            listed.removeAll(identifier);
        co_return listed;
    }
    QCoro::Task<QStringList> deliveredIdentifiers() override
    {
        co_await gate(Call {Op::deliveredIdentifiers, {}, std::nullopt});
        co_return QStringList(delivered);
    }
    QCoro::Task<std::expected<void, FocusNotificationFailure>> add(FocusNotificationRequest request) override
    {
        co_await gate(Call {Op::add, {}, request});
        if (failAdd)
            co_return std::unexpected(FocusNotificationFailure {NotificationCentreError::timerUnavailable});
        const QString identifier = request.identity.identifier();
        pending.removeAll(identifier);
        pending.append(identifier);
        co_return {};
    }
    void removePending(const QStringList &identifiers) override
    {
        if (identifiers.isEmpty())
            return;
        calls.append({Op::removePending, identifiers, std::nullopt});
        for (const QString &identifier : identifiers) {
            if (!stuck.contains(identifier))
                pending.removeAll(identifier);
        }
    }
    void removeDelivered(const QStringList &identifiers) override
    {
        if (identifiers.isEmpty())
            return;
        calls.append({Op::removeDelivered, identifiers, std::nullopt});
        for (const QString &identifier : identifiers)
            delivered.removeAll(identifier);
    }

private:
    struct Gate {
        FakeFocusNotificationProvider *fake;
        bool hold;
        bool await_ready() const noexcept { return !hold; }
        void await_suspend(std::coroutine_handle<> handle) { fake->m_waiting.push_back(handle); }
        void await_resume() const noexcept { }
    };

    Gate gate(const Call &call)
    {
        calls.append(call);
        return Gate {this, held.contains(call.op)};
    }

    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace plenk::test
