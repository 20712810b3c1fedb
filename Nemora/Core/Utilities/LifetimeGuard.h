#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QObject>
#include <QPointer>

namespace nemora {

// Taken by a QObject's coroutine before it awaits, so that on resumption it can
// tell whether its object still exists (and, with a token, whether its work is
// still wanted) before touching `this`:
//
//   LifetimeGuard guard(this, token);
//   auto value = co_await std::move(task);
//   guard.throwIfGone();   // base::CancellationError when destroyed or cancelled
//   use(value);            // `this` is alive here
//
// Calls made through EngineClient do this check themselves.
class LifetimeGuard {
public:
    // A null owner means no object to watch: only the token counts.
    explicit LifetimeGuard(const QObject* owner, base::CancellationToken token = base::CancellationToken::none());
    // Always watches an owner: one already destroyed counts as gone.
    LifetimeGuard(const QPointer<const QObject>& owner, base::CancellationToken token);

    // True while the owner exists and the token is not cancelled.
    bool isAlive() const;
    explicit operator bool() const { return isAlive(); }

    // Throws base::CancellationError once the owner is gone or the token cancelled.
    void throwIfGone() const;

    const base::CancellationToken& token() const { return token_; }

private:
    QPointer<const QObject> owner_;
    bool hadOwner_;
    base::CancellationToken token_;
};

}  // namespace nemora
