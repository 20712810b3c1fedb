/*
 * Runs a coroutine nobody awaits inside a wrapper coroutine that awaits it, catches what it throws
 * and passes the exception to a handler. The owner overload puts a QPointer check around the
 * handler and then uses the plain overload. The logging handler drops cancellations and writes
 * other failures out as text.
 */
#include "Core/Utilities/DetachedTask.h"

#include "Core/Utilities/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QUnhandledException>
#include <QtGlobal>

#include <stdexcept>

namespace nemora {

namespace {

QCoro::Task<void> runCatchingEverything(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure) {
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // Called outside the try block, so an exception from the handler is not fed back to it.
    if (failure) onFailure(failure);
}

// The text of a failure for the log.
QByteArray describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException& wrapped) {
        // QUnhandledException is itself a std::exception, so this handler comes first; an empty
        // wrapper falls through to the generic text.
        if (wrapped.exception()) return describe(wrapped.exception());
    } catch (const std::exception& error) {
        return QByteArray(error.what());
    } catch (...) {
    }
    return QByteArrayLiteral("an exception of an unknown type");
}

}  // namespace

void logUnexpectedFailure(std::exception_ptr failure) {
    if (!failure || isCancellation(failure)) return;
    qWarning("A background task failed unexpectedly: %s", describe(failure).constData());
}

void startDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure) {
    if (!onFailure) throw std::invalid_argument("startDetached needs a failure handler");
    // The wrapper's own Task object may go at once: QCoro then frees the
    // coroutine when it finishes.
    runCatchingEverything(std::move(task), std::move(onFailure));
}

void startDetached(const QObject* owner, QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure) {
    // A QPointer that starts null looks like one whose owner was destroyed, so each failure would
    // be dropped.
    if (!owner) throw std::invalid_argument("startDetached needs an owner");
    if (!onFailure) throw std::invalid_argument("startDetached needs a failure handler");
    // The handler's captures may have gone with the owner.
    startDetached(std::move(task), [owner = QPointer<const QObject>(owner), onFailure = std::move(onFailure)](
                                       std::exception_ptr failure) {
        if (owner) onFailure(failure);
    });
}

}  // namespace nemora
