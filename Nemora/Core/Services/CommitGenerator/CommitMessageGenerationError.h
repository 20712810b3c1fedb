#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <QHashFunctions>

#include <stdexcept>

namespace nemora {

// Why no commit message could be generated, when the user can do something
// about it. Every other failure reaches the caller as the HTTP client's error.
class CommitMessageGenerationError : public std::runtime_error,
                                     public LocalizedError,
                                     public AnalyticsDescribable {
public:
    enum class Case {
        authenticationRequired,  // no usable session, or the backend turned it away
    };

    static CommitMessageGenerationError authenticationRequired() {
        return CommitMessageGenerationError(Case::authenticationRequired);
    }

    Case kind() const { return kind_; }
    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

    friend bool operator==(const CommitMessageGenerationError& a, const CommitMessageGenerationError& b) {
        return a.kind_ == b.kind_;
    }
    friend size_t qHash(const CommitMessageGenerationError& error, size_t seed = 0) {
        return ::qHash(static_cast<int>(error.kind_), seed);
    }

private:
    explicit CommitMessageGenerationError(Case kind);
    Case kind_;
};

}  // namespace nemora
