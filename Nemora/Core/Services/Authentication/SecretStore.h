#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace nemora {

// Where KeychainService keeps its secrets: one generic-password item per
// account, under one service. Statuses follow the platform keychain's codes
// (0 is success). Calls block; safe from any thread.
class SecretStore {
public:
    static constexpr std::int32_t statusSuccess = 0;
    static constexpr std::int32_t statusItemNotFound = -25300;
    // No secret service could be reached.
    static constexpr std::int32_t statusNotAvailable = -25291;
    // The service refused access (a locked keyring the user did not open).
    static constexpr std::int32_t statusAuthFailed = -25293;
    // Any other failure, a time-out included.
    static constexpr std::int32_t statusFailure = -1;

    struct ReadResult {
        std::int32_t status = statusItemNotFound;
        // The item's bytes; set only with statusSuccess.
        std::optional<QByteArray> data;
    };

    virtual ~SecretStore() = default;

    // Adds the item, or replaces the bytes of the one already stored.
    virtual std::int32_t write(const QString& account, const QByteArray& data) = 0;
    virtual ReadResult read(const QString& account) = 0;
    // Deleting an absent item is not an error.
    virtual std::int32_t remove(const QString& account) = 0;
};

}  // namespace nemora
