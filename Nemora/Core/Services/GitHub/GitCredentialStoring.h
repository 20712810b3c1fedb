#pragma once

#include <string>

namespace nemora {

// git's credential store as the sign-in sees it: hands the provider token to
// git for the provider's host and takes it back at sign-out. Calls block (they
// run git); safe from any thread. Failures throw kelvane::GitError
// (credentialStoreFailed, credentialEraseFailed).
class GitCredentialStoring {
public:
    virtual ~GitCredentialStoring() = default;

    virtual void storeCredential(const std::string& host, const std::string& username, const std::string& password) = 0;
    // Forgets only this account's credential for the host.
    virtual void eraseCredential(const std::string& host, const std::string& username) = 0;
};

}  // namespace nemora
