#pragma once

#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/LifetimeGuard.h"
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace nemora {

// The one way the application calls the git engine. Each operation blocks, so
// it runs on the blocking pool; the awaiting coroutine resumes on the GUI
// thread with the value or the engine's own exception:
//
//   auto status = co_await engine_.call(&kelvane::WorkingTreeReadable::getWorkingTreeStatus);
//   co_await engine_.call(token, &kelvane::StagingWritable::stageFile, path);
//
// No lambda is written at the call site (g++ 12 destroys the captures of a
// lambda inside a co_await expression twice). Arguments are copied into the
// call before it starts, converted to the operation's parameter types, so
// temporaries at the call site need not live across the await.
//
// An owned client (constructed with the owning QObject, usually `this`)
// resumes with base::CancellationError instead of the result or failure once that
// owner is destroyed; with a token, also once the token is cancelled. So code
// after the await may touch `this`. base::CancellationError is never shown.
class EngineClient {
public:
    using Repository = kelvane::GitRepositoryProtocol;

    EngineClient() = default;
    EngineClient(std::shared_ptr<Repository> repository, const QObject* owner)
        : repository_(std::move(repository)), owner_(owner), owned_(owner != nullptr) {}

    const std::shared_ptr<Repository>& repository() const { return repository_; }
    bool isValid() const { return repository_ != nullptr; }

    template <typename Class, typename Result, typename... Params, typename... Args>
    QCoro::Task<Result> call(Result (Class::*operation)(Params...), Args&&... args) const {
        return call(base::CancellationToken::none(), operation, std::forward<Args>(args)...);
    }

    template <typename Class, typename Result, typename... Params, typename... Args>
    QCoro::Task<Result> call(const base::CancellationToken& token, Result (Class::*operation)(Params...),
                             Args&&... args) const {
        return callOn(blockingCallPool(), token, operation, std::forward<Args>(args)...);
    }

    // The same for an operation that waits on a remote: it runs on the
    // remote pool, so local work never queues behind a silent server.
    template <typename Class, typename Result, typename... Params, typename... Args>
    QCoro::Task<Result> callRemote(const base::CancellationToken& token, Result (Class::*operation)(Params...),
                                   Args&&... args) const {
        return callOn(remoteCallPool(), token, operation, std::forward<Args>(args)...);
    }

private:
    template <typename Class, typename Result, typename... Params, typename... Args>
    QCoro::Task<Result> callOn(QThreadPool& pool, const base::CancellationToken& token,
                               Result (Class::*operation)(Params...), Args&&... args) const {
        static_assert(std::is_base_of_v<Class, Repository>, "not an operation of the git engine");
        static_assert(sizeof...(Params) == sizeof...(Args), "wrong number of arguments for this operation");
        std::tuple<std::decay_t<Params>...> arguments(std::forward<Args>(args)...);
        auto work = [repository = repository_, operation, arguments = std::move(arguments)]() mutable -> Result {
            if (!repository) throw base::CancellationError();
            return std::apply([&](auto&... values) -> Result { return ((*repository).*operation)(values...); },
                              arguments);
        };
        return finish<Result>(pool, std::move(work),
                              owned_ ? LifetimeGuard(owner_, token) : LifetimeGuard(nullptr, token));
    }

    // Decides after the await: an owner gone or a cancelled token outranks
    // both the value and the failure.
    template <typename Result, typename Work>
    static QCoro::Task<Result> finish(QThreadPool& pool, Work work, LifetimeGuard guard) {
        guard.throwIfGone();
        auto task = runBlockingOn(pool, std::move(work));
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            guard.throwIfGone();
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<Result> value;
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                failure = std::current_exception();
            }
            guard.throwIfGone();
            if (failure) std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    std::shared_ptr<Repository> repository_;
    QPointer<const QObject> owner_;
    bool owned_ = false;
};

}  // namespace nemora
