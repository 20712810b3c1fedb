/*
 * Joins relative paths to a working tree's root and refuses those that could lead elsewhere.
 * workingTreeFile judges the text of the path alone, and passesThroughSymlink then looks at the
 * disk. The writable and replaceable variants run both checks in that order and differ in whether
 * the last component may be a link.
 */
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <stdexcept>
#include <system_error>

namespace kelvane {

std::filesystem::path workingTreeFile(const std::filesystem::path& root, const std::string& relativePath) {
    const std::filesystem::path relative(relativePath);
    if (relativePath.empty() || relative.is_absolute()) {
        throw std::invalid_argument("not a path inside the working tree: " + relativePath);
    }
    // Whole components are compared, so "a..b" passes, while "a/../b" is refused even though it
    // would stay inside the root.
    for (const auto& component : relative) {
        if (component == "..") throw std::invalid_argument("not a path inside the working tree: " + relativePath);
    }
    return root / relative;
}

bool passesThroughSymlink(const std::filesystem::path& root, const std::string& relativePath) {
    // Called only for its throw on a path outside the root.
    workingTreeFile(root, relativePath);
    std::filesystem::path current = root;
    for (const auto& component : std::filesystem::path(relativePath)) {
        if (component.empty() || component == ".") continue;
        current /= component;
        std::error_code error;
        // symlink_status examines the link itself, so a dangling link still counts as existing and
        // is found. The root is not examined.
        const auto status = std::filesystem::symlink_status(current, error);
        if (error || !std::filesystem::exists(status)) return false;
        if (std::filesystem::is_symlink(status)) return true;
    }
    return false;
}

LinkedPathError::LinkedPathError(const std::filesystem::path& location, const std::string& relativePath)
    : std::filesystem::filesystem_error("will not write through a symbolic link", location,
                                        std::make_error_code(std::errc::too_many_symbolic_link_levels)),
      message_("'" + relativePath +
               "' is a symbolic link or lies in a linked folder, so it was not changed: writing through the link "
               "could change a file outside the repository.") {}

std::filesystem::path writableWorkingTreeFile(const std::filesystem::path& root, const std::string& relativePath) {
    std::filesystem::path location = workingTreeFile(root, relativePath);
    if (passesThroughSymlink(root, relativePath)) throw LinkedPathError(location, relativePath);
    return location;
}

std::filesystem::path replaceableWorkingTreeFile(const std::filesystem::path& root, const std::string& relativePath) {
    std::filesystem::path location = workingTreeFile(root, relativePath);
    const std::filesystem::path folder = std::filesystem::path(relativePath).parent_path();
    // For "a/b/c.txt" only a and a/b are examined. A file directly in the root has an empty
    // folder, which workingTreeFile would reject as an invalid path, so the walk is skipped.
    if (!folder.empty() && passesThroughSymlink(root, folder.string())) throw LinkedPathError(location, relativePath);
    return location;
}

}  // namespace kelvane
