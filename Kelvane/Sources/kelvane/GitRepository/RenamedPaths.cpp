#include <kelvane/GitRepository/RenamedPaths.h>

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitIndexReader/IndexFileHeader.h>

#include <cstdlib>
#include <future>
#include <string_view>
#include <system_error>

namespace kelvane {

std::map<std::string, std::string> renamedPaths(GitCommandable& runner, bool staged) {
    CommandResult result = runner.run(GitCommand::Renames{staged});
    if (!result.succeeded()) throw GitError::workingTreeStatusFailed().because(result);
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

bool headHoldsNonFolderAt(GitCommandable& runner, const std::string& path) {
    // "<rev>:<path>" takes the rest after the first colon as the name, byte
    // for byte, from the top of the tree; with a slash after it, the name
    // resolves only as a folder. Both lookups run at once.
    std::future<CommandResult> asFolder;
    try {
        asFolder = std::async(std::launch::async,
                              [&runner, &path] { return runner.run(GitCommand::RevParse{"HEAD:" + path + "/"}); });
    } catch (const std::system_error&) {
        return false;
    }
    const CommandResult entry = runner.run(GitCommand::RevParse{"HEAD:" + path});
    const CommandResult folder = asFolder.get();
    if (!entry.succeeded()) return false;
    // Only git's answer that no such folder exists counts; any other failure
    // leaves the question open.
    return folder.exitCode == 128 && folder.standardOutput.empty() &&
           folder.standardError == "fatal: Needed a single revision\n";
}

}  // namespace kelvane
