#include "Core/Services/Authentication/KeychainService.h"

#include "Core/Services/Authentication/KeychainError.h"
#include "Core/Services/Authentication/KeychainTokenCache.h"
#include "Core/Services/Authentication/SecretWriteQueue.h"
#include "Core/Services/Authentication/QtKeychainSecretStore.h"
#include "Core/Utilities/BuildInfo.h"

#include <QStringDecoder>

#include <mutex>

namespace nemora {

namespace {

std::mutex storeMutex;
std::shared_ptr<SecretStore> currentStore;

std::optional<QString> decodeUTF8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

std::shared_ptr<SecretStore> KeychainService::secretStore() {
    std::lock_guard lock(storeMutex);
    if (!currentStore) currentStore = std::make_shared<QtKeychainSecretStore>(BuildInfo::main().bundleIdentifier());
    return currentStore;
}

void KeychainService::setSecretStore(std::shared_ptr<SecretStore> store) {
    // Writes asked for so far belong to the store being replaced.
    waitForPendingWrites();
    {
        std::lock_guard lock(storeMutex);
        currentStore = std::move(store);
    }
    KeychainTokenCache::shared().removeAll();
}

void KeychainService::save(const QString& value, const QString& account) {
    std::int32_t status = SecretStore::statusFailure;
    SecretWriteQueue::shared().run([&] { status = secretStore()->write(account, value.toUtf8()); });
    if (status != SecretStore::statusSuccess) throw KeychainError::saveFailed(status);
    KeychainTokenCache::shared().store(KeychainTokenCache::Entry::value(value), account);
}

void KeychainService::saveLater(const char* account, const QString& value) {
    const QString name = QString::fromLatin1(account);
    const auto entry = KeychainTokenCache::Entry::value(value);
    KeychainTokenCache::shared().store(entry, name);
    SecretWriteQueue::shared().post([name, value, entry] {
        if (secretStore()->write(name, value.toUtf8()) == SecretStore::statusSuccess) return;
        // Unless a later call changed it meanwhile, the cache must not claim
        // what the keychain does not hold.
        KeychainTokenCache& cache = KeychainTokenCache::shared();
        if (cache.value(name) == entry) cache.removeValue(name);
    });
}

void KeychainService::removeLater(const char* account) {
    const QString name = QString::fromLatin1(account);
    KeychainTokenCache::shared().store(KeychainTokenCache::Entry::missing(), name);
    SecretWriteQueue::shared().post([name] { secretStore()->remove(name); });
}

void KeychainService::waitForPendingWrites() {
    SecretWriteQueue::shared().waitUntilIdle();
}

std::optional<QString> KeychainService::load(const QString& account) {
    KeychainTokenCache& cache = KeychainTokenCache::shared();
    if (auto entry = cache.value(account)) return entry->token();
    const SecretStore::ReadResult result = secretStore()->read(account);
    if (result.status == SecretStore::statusSuccess) {
        std::optional<QString> token = result.data ? decodeUTF8(*result.data) : std::nullopt;
        cache.store(token ? KeychainTokenCache::Entry::value(*token) : KeychainTokenCache::Entry::missing(), account);
        return token;
    }
    // Only a definite "not there" is remembered; a locked, absent or slow
    // keyring is asked again next time.
    if (result.status == SecretStore::statusItemNotFound) {
        cache.store(KeychainTokenCache::Entry::missing(), account);
        return std::nullopt;
    }
    throw KeychainError::readFailed(result.status);
}

void KeychainService::remove(const QString& account) {
    SecretWriteQueue::shared().run([&] { secretStore()->remove(account); });
    KeychainTokenCache::shared().removeValue(account);
}

void KeychainService::saveToken(const QString& token) { save(token, QString::fromLatin1(tokenAccount)); }
std::optional<QString> KeychainService::loadToken() { return load(QString::fromLatin1(tokenAccount)); }
void KeychainService::deleteToken() { remove(QString::fromLatin1(tokenAccount)); }

void KeychainService::saveSupabaseToken(const QString& token) { save(token, QString::fromLatin1(supabaseTokenAccount)); }
std::optional<QString> KeychainService::loadSupabaseToken() { return load(QString::fromLatin1(supabaseTokenAccount)); }
void KeychainService::deleteSupabaseToken() { remove(QString::fromLatin1(supabaseTokenAccount)); }

void KeychainService::saveSupabaseRefreshToken(const QString& token) {
    save(token, QString::fromLatin1(supabaseRefreshTokenAccount));
}
std::optional<QString> KeychainService::loadSupabaseRefreshToken() {
    return load(QString::fromLatin1(supabaseRefreshTokenAccount));
}
void KeychainService::deleteSupabaseRefreshToken() { remove(QString::fromLatin1(supabaseRefreshTokenAccount)); }

}  // namespace nemora
