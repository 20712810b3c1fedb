#pragma once

#include <kelvane/GitCommand/GitCommandable.h>
#include <kelvane/Protocols/CredentialWritable.h>

#include <memory>
#include <mutex>
#include <string>

namespace kelvane {

// Passes https credentials to whatever storage the user configured for git
// ("git credential approve" and "reject"). Keeps nothing itself: a password
// lives only in the standard input of one git run. Safe from any thread; two
// credential runs never overlap.
class GitCredentialStore final : public CredentialWritable {
public:
    // Runs git in the root folder, where no repository can be found.
    GitCredentialStore();
    explicit GitCredentialStore(std::shared_ptr<GitCommandable> runner);

    // Throws GitError::credentialStoreFailed when git refuses, or when a value
    // holds a line break or NUL (it would forge further credential lines).
    void storeCredential(const std::string& host, const std::string& username, const std::string& password) override;
    // Forgets only this account's entry for the host. Throws
    // GitError::credentialEraseFailed when git fails or a value is unusable.
    void eraseCredential(const std::string& host, const std::string& username) override;

private:
    std::mutex mutex_;
    std::shared_ptr<GitCommandable> runner_;
};

}  // namespace kelvane
