#pragma once

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace nemora {

// What the keychain was last known to hold per account, so that reads after
// the first lookup skip the secret service. Every operation takes the lock
// once; the secret-service calls run outside it.
class KeychainTokenCache {
public:
    class Entry {
    public:
        // The keychain holds this token for the account.
        static Entry value(QString token) { return Entry(std::move(token)); }
        // A lookup found nothing usable.
        static Entry missing() { return Entry(std::nullopt); }

        const std::optional<QString>& token() const { return token_; }
        bool operator==(const Entry&) const = default;

    private:
        explicit Entry(std::optional<QString> token) : token_(std::move(token)) {}
        std::optional<QString> token_;
    };

    static KeychainTokenCache& shared();

    // Nothing when the account was not looked up since start or its last deletion.
    std::optional<Entry> value(const QString& account) const;
    void store(const Entry& entry, const QString& account);
    void removeValue(const QString& account);
    // Forgets every account (a store swapped under tests).
    void removeAll();

private:
    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

}  // namespace nemora
