/*
 * Writes a shell script to the given path, creating missing parent folders and replacing an
 * earlier script there.
 */
#include "Support/StandInGit.h"

#include <fstream>

namespace kelvane::testing {

std::filesystem::path writeStandInGit(const std::filesystem::path& path, const std::string& body) {
    std::filesystem::create_directories(path.parent_path());
    {
        // The inner scope closes the file before anyone can run it; Linux refuses to execute a
        // file still open for writing.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "#!/bin/sh\n" << body << "\n";
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
    return path;
}

}  // namespace kelvane::testing
