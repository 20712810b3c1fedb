#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

namespace nemora {

// The pool on which blocking engine and HTTP calls run. Separate from Qt's
// global pool so that long git runs never starve other concurrent work.
QThreadPool& blockingCallPool();
// The pool of engine calls that wait on a remote (fetch, pull, push, the
// remote tag listing): a remote that never answers holds only these
// workers, never those of local work.
QThreadPool& remoteCallPool();

namespace detail {

// Awaits a QtConcurrent future and rethrows the worker's original exception:
// QtConcurrent wraps anything that is not a QException in QUnhandledException.
template <typename T>
QCoro::Task<T> awaitUnwrapped(QFuture<T> future) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await future;
            co_return;
        } else {
            // Awaiting the typed future copies its value on the awaiting
            // thread (a 100,000-file list took tens of milliseconds of the
            // GUI thread); waiting on it untyped and taking the value moves it.
            QFuture<void> finished(future);
            co_await finished;
            co_return future.takeResult();
        }
    } catch (const QUnhandledException& wrapped) {
        failure = wrapped.exception();
        if (!failure) throw;
    }
    std::rethrow_exception(failure);
}

}  // namespace detail

// Runs a blocking call on `pool`; runBlocking below, on the blocking pool.
template <typename Work>
auto runBlockingOn(QThreadPool& pool, Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    return detail::awaitUnwrapped(QtConcurrent::run(&pool, std::move(work)));
}

// Runs a blocking call (an HTTP request, a keyring lookup) on the blocking
// pool and resumes the awaiting coroutine on the thread that awaited it (the
// GUI thread) with the call's value, or with the exception it threw, as is.
// Engine operations go through EngineClient instead. Create the task on its
// own line: g++ 12 destroys the captures of a lambda written inside a
// co_await expression twice.
//
//   auto request = runBlocking([service] { return service->fetchUser(); });
//   auto user = co_await std::move(request);
//
// The callable is moved to the worker; capture by value.
template <typename Work>
auto runBlocking(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    return runBlockingOn(blockingCallPool(), std::move(work));
}

// The same, checking the token before the call and after the await, so a
// cancelled caller resumes with base::CancellationError even when the call finished.
template <typename Work>
auto runBlocking(base::CancellationToken token, Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    token.throwIfCancelled();
    auto task = runBlocking(std::move(work));
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        co_await std::move(task);
        token.throwIfCancelled();
    } else {
        auto value = co_await std::move(task);
        token.throwIfCancelled();
        co_return value;
    }
}

}  // namespace nemora
