#pragma once

#include <base/CancellationToken.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class BranchWritable {
public:
    virtual ~BranchWritable() = default;

    // Cancelling `token` kills git and throws base::CancellationError.
    virtual void push(const std::optional<std::string>& remote, const std::optional<std::string>& branch, bool setUpstream,
                      bool force, const base::CancellationToken& token = base::CancellationToken::none()) = 0;
    virtual void checkoutBranch(const std::string& name, bool createNew) = 0;
    virtual void deleteBranch(const std::string& name, bool force) = 0;
    // `expectedCommit`: where the user saw the remote branch; it is deleted
    // only while it is still there. None: while it is where last fetched.
    virtual void deleteRemoteBranch(const std::string& name, const std::optional<std::string>& expectedCommit) = 0;
};

}  // namespace kelvane
