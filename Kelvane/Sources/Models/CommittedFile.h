#pragma once

#include "Extensions/OrderedDictionary.h"
#include "Models/GitChangeType.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kelvane {

// One file changed by a commit or a stash; for a rename `path` is the new path.
class CommittedFile {
public:
    GitChangeType changeType;

    CommittedFile(std::string path, GitChangeType changeType) : changeType(std::move(changeType)), path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    const std::string& id() const { return path_; }

    friend bool operator==(const CommittedFile&, const CommittedFile&) = default;

private:
    std::string path_;
};

// Files of a commit or stash by path, in the order git first listed them.
using CommittedFiles = OrderedDictionary<std::string, CommittedFile>;

}  // namespace kelvane

template <>
struct std::hash<kelvane::CommittedFile> {
    std::size_t operator()(const kelvane::CommittedFile& file) const noexcept {
        return std::hash<std::string>{}(file.path()) * 31 + std::hash<kelvane::GitChangeType>{}(file.changeType);
    }
};
