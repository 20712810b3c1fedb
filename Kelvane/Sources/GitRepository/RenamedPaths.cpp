#include "GitRepository/RenamedPaths.h"

#include "GitCommand/GitError.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace kelvane {

std::map<std::string, std::string> renamedPaths(GitCommandable& runner, bool staged) {
    CommandResult result = runner.run(GitCommand::Renames{staged});
    if (!result.succeeded()) throw GitError::workingTreeStatusFailed();
    // "R<score>\0old\0new\0" per rename; any other record has one path.
    std::map<std::string, std::string> renames;
    std::string_view rest = result.standardOutput;
    auto field = [&rest]() {
        const std::size_t end = rest.find('\0');
        std::string_view value = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return value;
    };
    while (!rest.empty()) {
        const std::string_view status = field();
        if (status.empty()) continue;
        const std::string_view first = field();
        if (status.front() != 'R' && status.front() != 'C') continue;
        const std::string_view second = field();
        if (status.front() == 'R' && !first.empty() && !second.empty()) renames[std::string(second)] = std::string(first);
    }
    return renames;
}

bool indexMayHoldIntentToAdd(const std::filesystem::path& indexFile) {
    // Another index than the repository's own is in use.
    if (std::getenv("GIT_INDEX_FILE")) return true;
    std::ifstream in(indexFile, std::ios::binary);
    char header[8] = {};
    if (!in.read(header, sizeof header)) return true;
    const std::string_view text(header, sizeof header);
    return text != std::string_view("DIRC\0\0\0\2", 8);
}

}  // namespace kelvane
