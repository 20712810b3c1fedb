#pragma once

#include "Core/Services/Authentication/SecretStore.h"

#include <QHash>

#include <functional>
#include <mutex>

namespace nemora::testing {

// An in-memory secret store that counts its calls and can be told to fail.
class FakeSecretStore final : public SecretStore {
public:
    std::int32_t write(const QString& account, const QByteArray& data) override {
        std::lock_guard lock(mutex_);
        ++writes;
        if (writeStatus != statusSuccess) return writeStatus;
        items_.insert(account, data);
        return statusSuccess;
    }
    ReadResult read(const QString& account) override {
        // Outside the lock, so a test can hold a read as a slow keyring would.
        if (onRead) {
            const std::int32_t status = onRead();
            if (status != statusSuccess) {
                std::lock_guard lock(mutex_);
                ++reads;
                return ReadResult{status, std::nullopt};
            }
        }
        std::lock_guard lock(mutex_);
        ++reads;
        if (readStatus != statusSuccess) return ReadResult{readStatus, std::nullopt};
        const auto it = items_.constFind(account);
        if (it == items_.cend()) return ReadResult{statusItemNotFound, std::nullopt};
        return ReadResult{statusSuccess, *it};
    }
    std::int32_t remove(const QString& account) override {
        std::lock_guard lock(mutex_);
        ++removes;
        return items_.remove(account) > 0 ? statusSuccess : statusItemNotFound;
    }

    // Direct access, bypassing the counters.
    void plant(const QString& account, const QByteArray& data) {
        std::lock_guard lock(mutex_);
        items_.insert(account, data);
    }
    std::optional<QByteArray> item(const QString& account) const {
        std::lock_guard lock(mutex_);
        const auto it = items_.constFind(account);
        if (it == items_.cend()) return std::nullopt;
        return *it;
    }
    qsizetype itemCount() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    std::int32_t writeStatus = statusSuccess;
    std::int32_t readStatus = statusSuccess;
    // Runs first in every read, on the reading thread; a status other than
    // success is that read's answer. Set before the store is shared.
    std::function<std::int32_t()> onRead;
    int writes = 0;
    int reads = 0;
    int removes = 0;

private:
    mutable std::mutex mutex_;
    QHash<QString, QByteArray> items_;
};

}  // namespace nemora::testing
