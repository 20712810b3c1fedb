#include "GitRepository/RenamedPaths.h"

#include "GitCommand/GitError.h"
#include "GitIndexReader/IndexFileHeader.h"

#include <cstdlib>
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
    const auto header = IndexFileHeader::read(indexFile);
    return !header || header->version != 2;
}

bool headHoldsBlobAt(GitCommandable& runner, const std::string& path) {
    // "<rev>:<path>" takes the rest after the first colon as the name, byte
    // for byte, from the top of the tree.
    const CommandResult entry = runner.run(GitCommand::RevParse{"HEAD:" + path});
    if (!entry.succeeded()) return false;
    std::string_view id = entry.standardOutput;
    if (id.ends_with('\n')) id.remove_suffix(1);
    if (id.size() != 40 && id.size() != 64) return false;
    if (id.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
    // The entry may be a folder, which the index may have turned into a file.
    return runner.run(GitCommand::RevParse{std::string(id) + "^{blob}"}).succeeded();
}

}  // namespace kelvane
