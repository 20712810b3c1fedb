#pragma once

#include "Core/Services/GitHub/GitCredentialStoring.h"

#include "GitCommand/GitCommandable.h"

#include <memory>

namespace nemora {

// GitCredentialStoring through `git credential approve` and `git credential
// reject`, run by the engine's command runner (whose validation refuses
// values with line breaks or NUL before git starts).
class GitCredentialCommandStore final : public GitCredentialStoring {
public:
    explicit GitCredentialCommandStore(std::shared_ptr<kelvane::GitCommandable> runner);
    // A runner in the user's home folder, outside any repository.
    static std::shared_ptr<GitCredentialCommandStore> makeDefault();

    void storeCredential(const std::string& host, const std::string& username, const std::string& password) override;
    void eraseCredential(const std::string& host, const std::string& username) override;

private:
    std::shared_ptr<kelvane::GitCommandable> runner_;
};

}  // namespace nemora
