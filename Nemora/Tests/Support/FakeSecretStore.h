#pragma once

#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Authentication/SecretStore.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <mutex>

namespace nemora::testing {

// An in-memory secret store that counts its calls and can be told to fail.
class FakeSecretStore final : public SecretStore {
public:
    std::int32_t write(const QString& account, const QByteArray& data) override {
        if (onWrite) onWrite();
        std::lock_guard lock(mutex_);
        ++writes;
        log.append("write " + account + "=" + QString::fromUtf8(data));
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
        if (onWrite) onWrite();
        std::lock_guard lock(mutex_);
        ++removes;
        log.append("remove " + account);
        return items_.remove(account) > 0 ? statusSuccess : statusItemNotFound;
    }

    // Direct access, bypassing the counters. The two readers first let the
    // writes asked for so far reach the store, as the tests mean "in the end".
    void plant(const QString& account, const QByteArray& data) {
        std::lock_guard lock(mutex_);
        items_.insert(account, data);
    }
    std::optional<QByteArray> item(const QString& account) const {
        KeychainService::waitForPendingWrites();
        std::lock_guard lock(mutex_);
        const auto it = items_.constFind(account);
        if (it == items_.cend()) return std::nullopt;
        return *it;
    }
    qsizetype itemCount() const {
        KeychainService::waitForPendingWrites();
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    std::int32_t writeStatus = statusSuccess;
    std::int32_t readStatus = statusSuccess;
    // Runs first in every read, on the reading thread; a status other than
    // success is that read's answer. Set before the store is shared.
    std::function<std::int32_t()> onRead;
    // Runs first in every write and remove, on the writing thread (a slow keyring).
    std::function<void()> onWrite;
    // Writes and removes in the order the store saw them (read it once idle).
    QStringList log;
    int writes = 0;
    int reads = 0;
    int removes = 0;

private:
    mutable std::mutex mutex_;
    QHash<QString, QByteArray> items_;
};

}  // namespace nemora::testing
