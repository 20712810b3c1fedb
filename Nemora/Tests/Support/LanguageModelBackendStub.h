#pragma once

#include "Core/Services/Authentication/APIConfig.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BuildInfo.h"
#include "Support/FakeSecretStore.h"
#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <deque>
#include <optional>
#include <vector>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace nemora::testing {

// The language-model backend and the account backend on one local stub
// server, reached through the configuration as the application reaches them:
// the backend address from the settings, the publishable key from the
// deployment's information list. The model functions answer from a script of
// (status, body) pairs, the last repeated; every call is recorded.
class LanguageModelBackendStub {
public:
    StubServer stub;
    QTemporaryDir scratch;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    // Made up for the tests; the bearer token is what authorises.
    const std::string publishableKey = "test-publishable-key";
    std::atomic<bool> holdAnswers{false};
    // What the account backend's refresh answers.
    std::atomic<int> refreshStatus{200};

    LanguageModelBackendStub() {
        defaults = std::make_unique<UserDefaults>(scratch.filePath("defaults.json"));
        KeychainService::setSecretStore(secrets);
        auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            stub.record(request);
            if (holdAnswers) stub.holdUntilReleased();
            const auto [status, body] = nextAnswer();
            response.status = status;
            response.set_content(body, "application/json");
        };
        stub.server.Post("/v1/generate-commit-message", answer);
        stub.server.Post("/v1/resolve-conflicts", answer);
        stub.server.Post("/auth/v1/token", [this](const httplib::Request& request, httplib::Response& response) {
            stub.record(request);
            response.status = refreshStatus;
            response.set_content(
                R"({"access_token":"refreshed-access","refresh_token":"refreshed-refresh","expires_in":3600})",
                "application/json");
        });
        stub.start();
        defaults->setString(APIConfig::languageModelBackendURLKey, QString::fromStdString(stub.url()));
        defaults->setString(APIConfig::accountBackendURLKey, QString::fromStdString(stub.url()));
    }
    ~LanguageModelBackendStub() { KeychainService::setSecretStore(nullptr); }

    APIConfig config() const {
        return APIConfig::resolve(
            *defaults, BuildInfo(QJsonObject{{APIConfig::accountBackendAPIKeyInfoKey, QString::fromStdString(publishableKey)}}));
    }

    void script(std::deque<std::pair<int, std::string>> answers) {
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
    }

    // A restored session: holding `accessToken` for an hour, or (on a fresh
    // keychain) nothing but the refresh token, if any.
    std::shared_ptr<SupabaseTokenProvider> session(std::optional<QString> accessToken,
                                                   std::optional<QString> refreshToken = QString("refresh-1")) {
        if (!accessToken && refreshToken) secrets->plant("supabase.refresh_token", refreshToken->toUtf8());
        auto provider = std::make_shared<SupabaseTokenProvider>(SupabaseTokenProvider::makeAuthService(config()),
                                                                *defaults);
        waitForTask(provider->restoreSession());
        if (accessToken) provider->setSession(*accessToken, refreshToken, 3600);
        return provider;
    }

    // Calls that reached the model functions (not the account backend).
    std::vector<httplib::Request> modelRequests() {
        std::vector<httplib::Request> model;
        for (auto& request : stub.requests()) {
            if (request.path.rfind("/v1/", 0) == 0) model.push_back(std::move(request));
        }
        return model;
    }

private:
    std::pair<int, std::string> nextAnswer() {
        std::lock_guard lock(mutex_);
        if (answers_.empty()) return {200, R"({"message":"Default"})"};
        auto answer = answers_.front();
        if (answers_.size() > 1) answers_.pop_front();
        return answer;
    }

    std::mutex mutex_;
    std::deque<std::pair<int, std::string>> answers_;
};

}  // namespace nemora::testing
