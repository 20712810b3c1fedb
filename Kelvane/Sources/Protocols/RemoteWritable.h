/*
 * Abstract operations for fetching, pulling and adding remotes, which GitRepositoryProtocol takes
 * in as one base. An optional remote or branch lets the caller leave that choice open.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class RemoteWritable {
public:
    virtual ~RemoteWritable() = default;

    virtual void fetch(const std::optional<std::string>& remote, bool prune) = 0;
    virtual void pull(const std::optional<std::string>& remote, const std::optional<std::string>& branch) = 0;
    virtual void addRemote(const std::string& name, const std::string& url, const std::filesystem::path& folder) = 0;
};

}  // namespace kelvane
