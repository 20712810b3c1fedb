#pragma once

#include "Core/Services/ErrorPresentationPolicy.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace nemora {

// The alert text for a failure: the LocalizedError description when present,
// else `what()`, else a generic text.
QString errorMessage(const std::exception_ptr& error);

// How features report failures. Cancellations are never shown.
class ErrorReporting {
public:
    using Work = std::function<QCoro::Task<void>()>;
    using OnError = std::function<QCoro::Task<void>(std::exception_ptr)>;

    virtual ~ErrorReporting() = default;

    virtual void showAlert(std::exception_ptr error) = 0;

    // Awaits `work`; true when it succeeded. A cancellation gives false and
    // nothing else; any other failure is shown (policy `alert`), then handed to
    // `onError` when given, and gives false. Never throws, so it is safe as the
    // top-level catch of a fire-and-forget task. The reporter must outlive it.
    QCoro::Task<bool> runCatching(ErrorPresentationPolicy policy, Work work, OnError onError = {});
};

}  // namespace nemora
