/*
 * Joins relative paths to a root and looks for symbolic links along them; both functions refuse
 * the same paths with the same exception.
 */
#include "Core/Utilities/WorkingTreePath.h"

#include <stdexcept>

namespace nemora {

std::filesystem::path workingTreeFile(const std::filesystem::path& root, const std::string& relativePath) {
    const std::filesystem::path relative(relativePath);
    // Joining an absolute path would discard root: root / "/a" is just "/a".
    if (relativePath.empty() || relative.is_absolute()) {
        throw std::invalid_argument("not a path inside the working tree: " + relativePath);
    }
    for (const auto& component : relative) {
        if (component == "..") throw std::invalid_argument("not a path inside the working tree: " + relativePath);
    }
    return root / relative;
}

bool passesThroughSymlink(const std::filesystem::path& root, const std::string& relativePath) {
    // Called only for its exception, before the disk is read.
    workingTreeFile(root, relativePath);
    std::filesystem::path current = root;
    for (const auto& component : std::filesystem::path(relativePath)) {
        if (component.empty() || component == ".") continue;
        current /= component;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(current, error);
        // Below a missing component there is nothing left to be a link.
        if (error || !std::filesystem::exists(status)) return false;
        // The last component counts too, while root itself is not tested.
        if (std::filesystem::is_symlink(status)) return true;
    }
    return false;
}

}  // namespace nemora
