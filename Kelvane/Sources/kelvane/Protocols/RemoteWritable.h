#pragma once

#include <base/CancellationToken.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class RemoteWritable {
public:
    virtual ~RemoteWritable() = default;

    // Cancelling `token` kills git and throws base::CancellationError.
    virtual void fetch(const std::optional<std::string>& remote, bool prune,
                       const base::CancellationToken& token = base::CancellationToken::none()) = 0;
    // A fetch nobody started (the automatic one): it never asks for
    // credentials and fails at once without them (authenticationFailed).
    // An engine that cannot tell the two apart fetches as usual.
    virtual void fetchUnattended(const std::optional<std::string>& remote, bool prune,
                                 const base::CancellationToken& token = base::CancellationToken::none()) {
        fetch(remote, prune, token);
    }
    virtual void pull(const std::optional<std::string>& remote, const std::optional<std::string>& branch,
                      const base::CancellationToken& token = base::CancellationToken::none()) = 0;
    virtual void addRemote(const std::string& name, const std::string& url, const std::filesystem::path& folder) = 0;
};

}  // namespace kelvane
