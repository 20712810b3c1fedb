#pragma once

#include "Core/Services/Hosting/GitHubAuthManaging.h"

#include <stdexcept>

namespace nemora {

// The hosting account of a scene: nobody is signed in, and nothing can sign
// in, so no scene ever reaches a server.
class SignedOutHosting final : public GitHubAuthManaging {
public:
    bool isAuthenticated() const override { return false; }
    bool canSignIn() const override { return false; }
    GitAuthProvider connectedProvider() const override { return GitAuthProvider::github; }
    QCoro::Task<CreateRepoResponse> createRepo(QString, bool) override {
        throw std::runtime_error("signed out");
        co_return CreateRepoResponse{};
    }
};

}  // namespace nemora
