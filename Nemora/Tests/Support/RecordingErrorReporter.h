#pragma once

#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/Cancellation.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace nemora::testing {

// Keeps every alert it is asked to show; safe from any thread. Cancellations
// are kept too (flagged), but left out of messages() as the real alert
// ignores them.
class RecordingErrorReporter final : public ErrorReporting {
public:
    struct Alert {
        std::exception_ptr error;
        QString message;
        bool isCancellation = false;
    };

    void showAlert(std::exception_ptr error) override {
        Alert alert{error, errorMessage(error), isCancellation(error)};
        std::lock_guard lock(mutex_);
        alerts_.push_back(std::move(alert));
    }

    std::vector<Alert> alerts() const {
        std::lock_guard lock(mutex_);
        return alerts_;
    }
    // The texts a user would have seen, in order.
    QStringList messages() const {
        std::lock_guard lock(mutex_);
        QStringList result;
        for (const auto& alert : alerts_) {
            if (!alert.isCancellation) result.append(alert.message);
        }
        return result;
    }
    qsizetype shownCount() const { return messages().size(); }
    // The errors of type `Error` among the alerts, in order.
    template <typename Error>
    std::vector<Error> errorsOf() const {
        std::vector<Error> result;
        for (const auto& alert : alerts()) {
            if (!alert.error) continue;
            try {
                std::rethrow_exception(alert.error);
            } catch (const Error& error) {
                result.push_back(error);
            } catch (...) {
            }
        }
        return result;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        alerts_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Alert> alerts_;
};

}  // namespace nemora::testing
