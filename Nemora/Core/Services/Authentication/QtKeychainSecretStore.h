#pragma once

#include "Core/Services/Authentication/SecretStore.h"

#include <chrono>

namespace nemora {

// The Secret Service (through Qt6Keychain) as secret store: items of
// `service`, one per account, never a plain-text fallback. The keychain jobs
// run on one worker thread of the process that keeps an event loop, since
// their replies arrive as events; callers block until the reply or `timeout`.
class QtKeychainSecretStore final : public SecretStore {
public:
    explicit QtKeychainSecretStore(QString service, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    const QString& service() const { return service_; }

    std::int32_t write(const QString& account, const QByteArray& data) override;
    ReadResult read(const QString& account) override;
    std::int32_t remove(const QString& account) override;

private:
    QString service_;
    std::chrono::milliseconds timeout_;
};

}  // namespace nemora
