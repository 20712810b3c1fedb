/*
 * Runs QtKeychainSecretStore against a real Secret Service on the session bus, alone and
 * underneath KeychainService. SetUp first asks the bus whether such a service can be reached and
 * skips the test if not, or fails it under CI. Items are written under a random service name,
 * counted through the separate secret-tool program, and removed again in TearDown. A last test
 * covers the bundle identifier and its default, and needs no keyring.
 */
#include "Core/Services/Authentication/QtKeychainSecretStore.h"

#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Utilities/BuildInfo.h"

#include <QProcess>
#include <QRandomGenerator>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace secret_service_store_tests {

using namespace nemora;

namespace {

// Whether a Secret Service answers on the session bus (running or activatable).
bool secretServiceReachable() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    // The first call lists the names now on the bus, the second those the bus can start on demand;
    // either is enough.
    for (const char* method : {"ListNames", "ListActivatableNames"}) {
        QProcess bus;
        bus.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                QString("org.freedesktop.DBus.") + method});
        // waitForFinished also returns false when dbus-send could not be started, so a machine
        // without the tool counts as having no service.
        if (!bus.waitForFinished(10000) || bus.exitCode() != 0) continue;
        // The quotes make the whole name match, not a longer name that merely contains it.
        if (bus.readAllStandardOutput().contains("\"org.freedesktop.secrets\"")) return true;
    }
    return false;
}

// Whether the CI variable is set, as CI services set it ("true", "1", ...).
bool runsUnderCI() {
    const QString value = qEnvironmentVariable("CI").trimmed().toLower();
    return !value.isEmpty() && value != "false" && value != "0";
}

// The items of `service` and `account`, as the Secret Service lists them.
int itemCount(const QString& service, const QString& account) {
    QProcess tool;
    tool.start("secret-tool", {"search", "--all", "server", service, "user", account});
    // -1 cannot be mistaken for a count, so a missing or hanging tool fails the expectations,
    // including the one for zero items.
    if (!tool.waitForFinished(10000)) return -1;
    // An item is counted by a line that starts with "[/". The added newline lets the very first
    // line count too, and both output streams are searched.
    const QByteArray listing = "\n" + tool.readAllStandardOutput() + tool.readAllStandardError();
    return static_cast<int>(listing.count("\n[/"));
}

// The store stays null when SetUp skips or fails. GoogleTest still calls TearDown then, which is
// why that checks the pointer first.
class SecretServiceStoreTest : public ::testing::Test {
protected:
    // A service of its own per test, so parallel tests never share items.
    const QString service = QString("dev.vantrel.macOS.Nemora.tests.%1").arg(QRandomGenerator::global()->generate64());
    std::shared_ptr<QtKeychainSecretStore> store;

    void SetUp() override {
        if (!secretServiceReachable()) {
            // Under CI these tests must run: a missing keyring is a broken set-up, not a pass.
            if (runsUnderCI()) FAIL() << "no Secret Service on the session bus, and CI needs these tests to run";
            GTEST_SKIP() << "no Secret Service on the session bus";
        }
        store = std::make_shared<QtKeychainSecretStore>(service);
    }
    void TearDown() override {
        if (!store) return;
        // The real keyring outlives the process, so leftovers would pile up. The status is ignored
        // because a test may not have written all three accounts.
        for (const char* account : {"github.token", "supabase.token", "supabase.refresh_token"}) store->remove(account);
        KeychainService::setSecretStore(nullptr);
    }
};

TEST_F(SecretServiceStoreTest, WritesReadsReplacesAndDeletes) {
    // The service name is new for this test, so nothing can be stored under it yet.
    EXPECT_EQ(store->read("github.token").status, SecretStore::statusItemNotFound);

    ASSERT_EQ(store->write("github.token", "first"), SecretStore::statusSuccess);
    ASSERT_EQ(store->write("github.token", "second"), SecretStore::statusSuccess);
    const auto read = store->read("github.token");
    EXPECT_EQ(read.status, SecretStore::statusSuccess);
    EXPECT_EQ(read.data, QByteArray("second"));
    // The second write must replace the item; two items under one account would make it unclear
    // which one a read returns.
    EXPECT_EQ(itemCount(service, "github.token"), 1);

    EXPECT_EQ(store->remove("github.token"), SecretStore::statusSuccess);
    EXPECT_EQ(store->read("github.token").status, SecretStore::statusItemNotFound);
    EXPECT_EQ(itemCount(service, "github.token"), 0);
    // Deleting again is no error worth reporting to callers.
    EXPECT_NO_THROW(store->remove("github.token"));
}

TEST_F(SecretServiceStoreTest, KeychainServiceKeepsTheSecretsInTheSecretService) {
    KeychainService::setSecretStore(store);
    KeychainService::saveSupabaseToken("access");
    KeychainService::saveSupabaseRefreshToken(QString::fromUtf8("refresh-ü"));

    // A new process sees them: a fresh cache over a fresh store.
    KeychainService::setSecretStore(std::make_shared<QtKeychainSecretStore>(service));
    EXPECT_EQ(KeychainService::loadSupabaseToken(), QString("access"));
    EXPECT_EQ(KeychainService::loadSupabaseRefreshToken(), QString::fromUtf8("refresh-ü"));
    // An account that was not written reads as missing and does not throw.
    EXPECT_EQ(KeychainService::loadToken(), std::nullopt);

    KeychainService::deleteSupabaseToken();
    // Another empty cache, so the loads below show what the keyring holds and not what the service
    // remembers.
    KeychainService::setSecretStore(std::make_shared<QtKeychainSecretStore>(service));
    EXPECT_EQ(KeychainService::loadSupabaseToken(), std::nullopt);
    EXPECT_EQ(KeychainService::loadSupabaseRefreshToken(), QString::fromUtf8("refresh-ü"));
}

TEST_F(SecretServiceStoreTest, CallsFromSeveralThreadsAllComplete) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        // The loop variable is captured by value because it changes while the threads run; the
        // rest is shared by reference and outlives the join.
        threads.emplace_back([&, i] {
            const QString account = QString("github.token");
            // All four threads write the same account, so which value wins is open. The test asks
            // only that each call succeeds and that one item remains.
            if (store->write(account, QByteArray::number(i)) != SecretStore::statusSuccess) ++failures;
            if (store->read(account).status != SecretStore::statusSuccess) ++failures;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(itemCount(service, "github.token"), 1);
}

TEST(BuildInfoTest, ServiceIsTheBundleIdentifierWithItsDefault) {
    EXPECT_EQ(BuildInfo().bundleIdentifier(), "dev.vantrel.macOS.Nemora");
    EXPECT_EQ(BuildInfo(QJsonObject{{"BundleIdentifier", "org.example.App"}}).bundleIdentifier(), "org.example.App");
    // A value that is not a string is treated like an absent one and gives the default.
    EXPECT_EQ(BuildInfo(QJsonObject{{"BundleIdentifier", 3}}).bundleIdentifier(), "dev.vantrel.macOS.Nemora");
}

}  // namespace

}  // namespace secret_service_store_tests
