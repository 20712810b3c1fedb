#pragma once

#include <string>

namespace kelvane {

// Hands an account's credentials to git's own credential storage, and takes
// them back out.
class CredentialWritable {
public:
    virtual ~CredentialWritable() = default;

    virtual void storeCredential(const std::string& host, const std::string& username, const std::string& password) = 0;
    virtual void eraseCredential(const std::string& host, const std::string& username) = 0;
};

}  // namespace kelvane
