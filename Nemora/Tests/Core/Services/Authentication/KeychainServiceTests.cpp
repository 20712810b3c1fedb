/*
 * Checks how KeychainService keeps named secrets in a SecretStore behind an in-memory cache. The
 * cache tells three states apart: a held value, a confirmed absence (Entry::missing()), and no
 * entry, in which case the next load asks the store. Each test installs a fake store that counts
 * reads, logs writes and can be made to fail or block, so the tests can tell whether an answer
 * came from the cache. Later writes show in loads at once and reach the store in call order.
 */
#include "Core/Services/Authentication/KeychainService.h"

#include "Core/Services/Authentication/KeychainError.h"
#include "Core/Services/Authentication/KeychainTokenCache.h"
#include "Support/FakeSecretStore.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace keychain_service_tests {

using namespace nemora;
using nemora::testing::FakeSecretStore;

namespace {

// The service is used through static calls, so its store and cache outlast a test. Installing a
// store empties the cache, which gives each test a clean start, and TearDown takes the fake out
// again.
class KeychainServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecretStore> store = std::make_shared<FakeSecretStore>();

    void SetUp() override { KeychainService::setSecretStore(store); }
    void TearDown() override { KeychainService::setSecretStore(nullptr); }
};

TEST_F(KeychainServiceTest, SaveAddsThenReplacesOneItemAndLaterLoadsComeFromTheCache) {
    KeychainService::saveToken("first");
    KeychainService::saveToken("second");
    EXPECT_EQ(store->itemCount(), 1);
    EXPECT_EQ(store->item("github.token"), QByteArray("second"));

    EXPECT_EQ(KeychainService::loadToken(), QString("second"));
    // Zero reads show that saving fills the cache, so the load had no need of the store.
    EXPECT_EQ(store->reads, 0);
}

TEST_F(KeychainServiceTest, EachSecretHasItsOwnAccount) {
    KeychainService::saveToken("provider");
    KeychainService::saveSupabaseToken("access");
    KeychainService::saveSupabaseRefreshToken("refresh");
    EXPECT_EQ(store->item("github.token"), QByteArray("provider"));
    EXPECT_EQ(store->item("supabase.token"), QByteArray("access"));
    EXPECT_EQ(store->item("supabase.refresh_token"), QByteArray("refresh"));

    KeychainService::deleteSupabaseToken();
    EXPECT_EQ(store->item("supabase.token"), std::nullopt);
    EXPECT_EQ(KeychainService::loadToken(), QString("provider"));
    EXPECT_EQ(KeychainService::loadSupabaseRefreshToken(), QString("refresh"));
}

TEST_F(KeychainServiceTest, FirstLoadAsksTheStoreOnceAndRemembersWhatItFound) {
    // Planting puts the item into the store behind the service's back, so the cache knows nothing
    // of it yet.
    store->plant("supabase.token", "stored");
    EXPECT_EQ(KeychainService::loadSupabaseToken(), QString("stored"));
    EXPECT_EQ(KeychainService::loadSupabaseToken(), QString("stored"));
    EXPECT_EQ(store->reads, 1);

    // Nothing there is remembered as missing too.
    EXPECT_EQ(KeychainService::loadToken(), std::nullopt);
    EXPECT_EQ(KeychainService::loadToken(), std::nullopt);
    // One read for each of the two accounts. The second load of the absent token is answered by
    // its missing entry.
    EXPECT_EQ(store->reads, 2);
    EXPECT_EQ(KeychainTokenCache::shared().value("github.token"), KeychainTokenCache::Entry::missing());
}

TEST_F(KeychainServiceTest, OnlyADefiniteNotFoundIsRemembered) {
    store->plant("github.token", "held");
    // These statuses leave open whether a token exists. Remembering them as missing would make a
    // locked keyring look like a signed-out user.
    for (const std::int32_t status : {SecretStore::statusAuthFailed, SecretStore::statusNotAvailable,
                                      SecretStore::statusFailure}) {
        store->readStatus = status;
        try {
            KeychainService::loadToken();
            // ADD_FAILURE lets the loop go on to the remaining statuses, where FAIL would leave
            // the test.
            ADD_FAILURE() << "no error for status " << status;
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.kind(), KeychainError::Case::readFailed);
            EXPECT_EQ(error.status(), status);
        }
        // nullopt means that the cache has no entry, which differs from Entry::missing() and makes
        // the next load ask again.
        EXPECT_EQ(KeychainTokenCache::shared().value("github.token"), std::nullopt) << status;
    }
    // Once the keychain answers, the token is there.
    store->readStatus = SecretStore::statusSuccess;
    EXPECT_EQ(KeychainService::loadToken(), QString("held"));
    // Three failed reads and the one that succeeded.
    EXPECT_EQ(store->reads, 4);
}

TEST_F(KeychainServiceTest, DeleteMakesTheNextLoadAskTheStoreAgain) {
    KeychainService::saveToken("token");
    KeychainService::deleteToken();
    // Deleting removes the entry instead of marking it missing; otherwise the token planted next
    // would stay unseen.
    EXPECT_EQ(KeychainTokenCache::shared().value("github.token"), std::nullopt);
    store->plant("github.token", "written elsewhere");
    EXPECT_EQ(KeychainService::loadToken(), QString("written elsewhere"));
    EXPECT_EQ(store->reads, 1);
}

TEST_F(KeychainServiceTest, DeletingAnAbsentItemIsSilentAndLeavesNoCacheEntry) {
    EXPECT_NO_THROW(KeychainService::deleteSupabaseRefreshToken());
    EXPECT_EQ(KeychainTokenCache::shared().value("supabase.refresh_token"), std::nullopt);
}

TEST_F(KeychainServiceTest, FailedSaveThrowsItsStatusAndChangesNothing) {
    KeychainService::saveToken("old");
    // From here on the store refuses writes while reads still work.
    store->writeStatus = SecretStore::statusAuthFailed;
    try {
        KeychainService::saveToken("new");
        FAIL() << "expected KeychainError";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Case::saveFailed);
        EXPECT_EQ(error.status(), SecretStore::statusAuthFailed);
        EXPECT_EQ(error.analyticsDescription(), "saveFailed(-25293)");
        EXPECT_TRUE(error.errorDescription()->contains("-25293"));
    }
    EXPECT_EQ(store->item("github.token"), QByteArray("old"));
    EXPECT_EQ(KeychainService::loadToken(), QString("old"));
    // No reads: the failed save left the old token in the cache as well as in the store.
    EXPECT_EQ(store->reads, 0);
}

TEST_F(KeychainServiceTest, BytesThatAreNotUTF8ReadAsMissing) {
    // The byte 0xff does not occur in valid UTF-8. The length is passed explicitly so that exactly
    // these three bytes are stored.
    store->plant("github.token", QByteArray("\xff\xfe\x80", 3));
    EXPECT_EQ(KeychainService::loadToken(), std::nullopt);
    EXPECT_EQ(KeychainTokenCache::shared().value("github.token"), KeychainTokenCache::Entry::missing());
}

TEST_F(KeychainServiceTest, NonASCIITokensRoundTrip) {
    KeychainService::saveToken(QString::fromUtf8("tök€n"));
    KeychainService::setSecretStore(store);  // empties the cache
    EXPECT_EQ(KeychainService::loadToken(), QString::fromUtf8("tök€n"));
}

TEST_F(KeychainServiceTest, LaterWritesLeaveTheCallerAtOnceAndReachTheStoreInCallOrder) {
    std::promise<void> answer;
    // A shared future can be copied into the callback and waited on by several writes, so one
    // set_value releases them all.
    std::shared_future<void> answered = answer.get_future().share();
    store->onWrite = [answered] { answered.wait(); };

    // The keyring does not answer, yet the caller goes on and loads already
    // see what was asked for.
    KeychainService::saveLater(KeychainService::supabaseTokenAccount, "access");
    KeychainService::saveLater(KeychainService::tokenAccount, "provider");
    KeychainService::removeLater(KeychainService::tokenAccount);
    EXPECT_EQ(KeychainService::loadSupabaseToken(), QString("access"));
    EXPECT_EQ(KeychainService::loadToken(), std::nullopt);
    EXPECT_EQ(store->reads, 0);

    // A blocking save from another thread waits behind them.
    std::thread saver([] { KeychainService::saveToken("again"); });
    answer.set_value();
    saver.join();
    KeychainService::waitForPendingWrites();
    EXPECT_EQ(store->log, QStringList({"write supabase.token=access", "write github.token=provider",
                                       "remove github.token", "write github.token=again"}));
    EXPECT_EQ(KeychainService::loadToken(), QString("again"));
    EXPECT_EQ(store->item("github.token"), QByteArray("again"));
}

TEST_F(KeychainServiceTest, ALaterSaveThatFailsIsForgottenSoTheNextLoadAsksTheStore) {
    store->plant("supabase.token", "old");
    store->writeStatus = SecretStore::statusAuthFailed;
    KeychainService::saveLater(KeychainService::supabaseTokenAccount, "new");
    KeychainService::waitForPendingWrites();
    // The failed write drops the cached "new", so the load falls through to the store, which still
    // holds "old".
    EXPECT_EQ(KeychainService::loadSupabaseToken(), QString("old"));
    EXPECT_EQ(store->reads, 1);
}

}  // namespace

}  // namespace keychain_service_tests
