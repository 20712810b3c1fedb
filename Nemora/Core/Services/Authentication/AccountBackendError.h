#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <stdexcept>

namespace nemora {

// The account backend cannot be reached as configured.
class AccountBackendError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        notConfigured,  // no usable backend address in the settings or the deployment
    };

    static AccountBackendError notConfigured() { return AccountBackendError(Case::notConfigured); }

    Case kind() const { return kind_; }
    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

private:
    explicit AccountBackendError(Case kind);
    Case kind_;
};

}  // namespace nemora
