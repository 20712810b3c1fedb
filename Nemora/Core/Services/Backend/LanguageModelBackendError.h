#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <stdexcept>

namespace nemora {

// The language-model backend cannot be reached as configured.
class LanguageModelBackendError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        notConfigured,  // no usable backend address in the settings or the deployment
    };

    static LanguageModelBackendError notConfigured() { return LanguageModelBackendError(Case::notConfigured); }

    Case kind() const { return kind_; }
    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

private:
    explicit LanguageModelBackendError(Case kind);
    Case kind_;
};

}  // namespace nemora
