/*
 * Turns caught exceptions into alert text and runs a feature's coroutine so that its failure comes
 * back as false. Classification comes first, then the alert, then the follow-up.
 */
#include "Core/Services/ErrorReporting.h"

#include "Core/Services/LocalizedError.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Localized.h"

#include <QUnhandledException>

namespace nemora {

QString errorMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const QUnhandledException& wrapped) {
        // QUnhandledException derives from std::exception, so it has to be caught first. The
        // recursion reads the exception it carries; without one, the generic text is used.
        if (wrapped.exception()) return errorMessage(wrapped.exception());
    } catch (const std::exception& failure) {
        if (const auto* localized = dynamic_cast<const LocalizedError*>(&failure)) {
            if (auto description = localized->errorDescription()) return *description;
        }
        const QString what = QString::fromUtf8(failure.what());
        // Reached by a LocalizedError that is not also a std::exception.
        if (!what.isEmpty()) return what;
    } catch (const LocalizedError& localized) {
        if (auto description = localized.errorDescription()) return *description;
    } catch (...) {
    }
    return Localized(QStringLiteral("global.error.unknown"));
}

QCoro::Task<bool> ErrorReporting::runCatching(ErrorPresentationPolicy policy, Work work, OnError onError) {
    // C++ forbids co_await inside a catch handler, so the failure is kept here and dealt with
    // after the block.
    std::exception_ptr failure;
    try {
        co_await work();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isCancellation(failure)) co_return false;
    if (policy == ErrorPresentationPolicy::alert) showAlert(failure);
    if (onError) {
        try {
            co_await onError(failure);
        } catch (...) {
            // A follow-up that fails has nobody left to report to but the alert.
            if (!isCancellation(std::current_exception())) showAlert(std::current_exception());
        }
    }
    co_return false;
}

}  // namespace nemora
