/*
 * Gives a test a private directory: the constructor has mkdtemp create it, root() hands out its
 * path, and the destructor deletes the whole tree.
 */
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace base::testing {

// An empty folder of its own in the temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp writes the chosen name over the six X's in place, so the string must be
        // writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "base-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        root_ = std::filesystem::canonical(pattern);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace base::testing
