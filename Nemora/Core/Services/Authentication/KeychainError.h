#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <cstdint>
#include <stdexcept>

namespace nemora {

// A token could not be written to the keychain, or the keychain gave no
// answer to a lookup (locked, unreachable or too slow): not the same as "no
// token stored".
class KeychainError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case { saveFailed, readFailed };

    // `status` is the secret store's status code.
    static KeychainError saveFailed(std::int32_t status) { return KeychainError(Case::saveFailed, status); }
    static KeychainError readFailed(std::int32_t status) { return KeychainError(Case::readFailed, status); }

    Case kind() const { return kind_; }
    std::int32_t status() const { return status_; }

    std::optional<QString> errorDescription() const override;
    // "saveFailed(<status>)", "readFailed(<status>)".
    QString analyticsDescription() const override;

private:
    KeychainError(Case kind, std::int32_t status);

    Case kind_;
    std::int32_t status_;
};

}  // namespace nemora
