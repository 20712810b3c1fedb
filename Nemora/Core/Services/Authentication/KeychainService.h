#pragma once

#include "Core/Services/Authentication/SecretStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace nemora {

// The three secrets of the signed-in account: the hosting-provider token and
// the account backend's access and refresh tokens, one keychain item each
// (service: the bundle identifier; account: the names below), behind the
// process-wide KeychainTokenCache. After an account's first definite answer
// (a token, or "not found") its reads come from the cache until a save or
// delete of that account. Writes and deletes reach the keychain one at a time
// in call order (SecretWriteQueue). The blocking calls may wait for as long
// as the keychain takes: call them off the GUI thread; the GUI thread uses the
// "Later" forms.
class KeychainService {
public:
    KeychainService() = delete;

    static constexpr auto tokenAccount = "github.token";
    static constexpr auto supabaseTokenAccount = "supabase.token";
    static constexpr auto supabaseRefreshTokenAccount = "supabase.refresh_token";

    // Saves throw KeychainError::saveFailed and then leave item and cache as
    // they were. Loads throw KeychainError::readFailed when the keychain gives
    // no definite answer (locked, unreachable, timed out).
    static void saveToken(const QString& token);
    static std::optional<QString> loadToken();
    static void deleteToken();

    static void saveSupabaseToken(const QString& token);
    static std::optional<QString> loadSupabaseToken();
    static void deleteSupabaseToken();

    static void saveSupabaseRefreshToken(const QString& token);
    static std::optional<QString> loadSupabaseRefreshToken();
    static void deleteSupabaseRefreshToken();

    // Return at once; the keychain write follows in call order. Loads answer
    // from the cache as if it had happened; a save that then fails forgets the
    // cached value, so the next load asks the keychain again.
    static void saveLater(const char* account, const QString& value);
    static void removeLater(const char* account);
    // Blocks until every write and delete asked for so far has reached the store.
    static void waitForPendingWrites();

    // The store behind the operations: the Secret Service under the bundle
    // identifier until another is set. Setting one empties the cache.
    static std::shared_ptr<SecretStore> secretStore();
    static void setSecretStore(std::shared_ptr<SecretStore> store);

private:
    static void save(const QString& value, const QString& account);
    static std::optional<QString> load(const QString& account);
    static void remove(const QString& account);
};

}  // namespace nemora
