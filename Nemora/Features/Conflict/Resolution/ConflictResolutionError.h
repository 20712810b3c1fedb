#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <QHashFunctions>

#include <stdexcept>

namespace nemora {

// Why conflicts could not be sent for resolution, when the user can do
// something about it. Every other failure reaches the caller unchanged.
class ConflictResolutionError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        authenticationRequired,  // no usable session, or the backend turned it away
    };

    static ConflictResolutionError authenticationRequired() {
        return ConflictResolutionError(Case::authenticationRequired);
    }

    Case kind() const { return kind_; }
    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

    friend bool operator==(const ConflictResolutionError& a, const ConflictResolutionError& b) {
        return a.kind_ == b.kind_;
    }
    friend size_t qHash(const ConflictResolutionError& error, size_t seed = 0) {
        return ::qHash(static_cast<int>(error.kind_), seed);
    }

private:
    explicit ConflictResolutionError(Case kind);
    Case kind_;
};

}  // namespace nemora
