#include "Core/Services/Authentication/KeychainTokenCache.h"

namespace nemora {

KeychainTokenCache& KeychainTokenCache::shared() {
    static KeychainTokenCache cache;
    return cache;
}

std::optional<KeychainTokenCache::Entry> KeychainTokenCache::value(const QString& account) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(account);
    if (it == entries_.cend()) return std::nullopt;
    return *it;
}

void KeychainTokenCache::store(const Entry& entry, const QString& account) {
    std::lock_guard lock(mutex_);
    entries_.insert(account, entry);
}

void KeychainTokenCache::removeValue(const QString& account) {
    std::lock_guard lock(mutex_);
    entries_.remove(account);
}

void KeychainTokenCache::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace nemora
