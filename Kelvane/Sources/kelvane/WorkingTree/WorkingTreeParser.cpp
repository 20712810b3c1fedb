/*
 * Turns git's status and name-status output into the lists of changes the application works with.
 * Status output and newline-separated listings are split into fields here, while a NUL-separated
 * listing goes through NameStatusReader, which calls back into mapSimpleStatusCode for its status
 * letters. Parsers keep nothing between calls.
 */
#include <kelvane/WorkingTree/WorkingTreeParser.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/WorkingTree/NameStatusReader.h>

#include <vector>

namespace kelvane {

namespace {

bool isRenameOrCopy(char code) { return code == 'R' || code == 'C'; }

// The order of the letters counts, so AU and UA are both listed. UU needs no entry, since U alone
// already maps to conflicted on either side; AA without one would read as added twice.
bool isConflictPair(char x, char y) {
    static constexpr std::string_view pairs[] = {"AA", "DD", "AU", "UA", "DU", "UD"};
    for (auto pair : pairs) {
        if (pair[0] == x && pair[1] == y) return true;
    }
    return false;
}

}  // namespace

std::optional<GitChangeType> WorkingTreeParser::mapSimpleStatusCode(std::string_view code) {
    // A type change (a file that became a link, or the reverse) is a
    // modification to the lists: left out, it would be committed unseen.
    if (code == "M" || code == "T") return GitChangeType::modified();
    if (code == "A") return GitChangeType::added();
    if (code == "D") return GitChangeType::deleted();
    // Only the bare letter matches, not a scored code such as R100, so callers look at the first
    // letter themselves when they have the previous path.
    if (code == "R" || code == "C") return GitChangeType::renamed({});
    if (code == "U") return GitChangeType::conflicted();
    return std::nullopt;
}

WorkingTreeStatus WorkingTreeParser::parseStatusOutput(std::string_view output) const {
    auto fields = splitDroppingEmpty(output, '\0');
    WorkingTreeStatus::Files files;
    files.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view entry = fields[i];
        // Two status letters and a space come before the path; substr(3) would throw on anything
        // shorter.
        if (entry.size() < 3) continue;
        char x = entry[0], y = entry[1];
        std::string_view path = entry.substr(3);
        auto stagedOf = [&](char code) {
            return code == '?' ? std::nullopt : mapSimpleStatusCode(std::string_view(&code, 1));
        };
        auto unstagedOf = [&](char code) -> std::optional<GitChangeType> {
            return code == '?' ? GitChangeType::untracked() : mapSimpleStatusCode(std::string_view(&code, 1));
        };
        std::optional<GitChangeType> staged, unstaged;
        // A rename takes two fields, the new path first. "RM new.txt" followed by "old.txt" gives
        // new.txt, staged as renamed from old.txt and unstaged as modified. Advancing i keeps
        // old.txt from being read as an entry of its own.
        if ((isRenameOrCopy(x) || isRenameOrCopy(y)) && i + 1 < fields.size()) {
            std::string source(fields[++i]);
            staged = isRenameOrCopy(x) ? GitChangeType::renamed(source) : stagedOf(x);
            unstaged = isRenameOrCopy(y) ? GitChangeType::renamed(source) : unstagedOf(y);
        } else if (isConflictPair(x, y)) {
            staged = GitChangeType::conflicted();
            unstaged = GitChangeType::conflicted();
        } else {
            staged = stagedOf(x);
            unstaged = unstagedOf(y);
        }
        std::string key(path);
        files.insertOrAssign(key, WorkingTreeFile(key, std::move(staged), std::move(unstaged)));
    }
    return WorkingTreeStatus(std::move(files));
}

CommittedFiles WorkingTreeParser::parseFilesNullDelimited(std::string_view output) const {
    NameStatusReader reader;
    reader.add(output);
    return reader.finish();
}

CommittedFiles WorkingTreeParser::parseFilesNewlineDelimited(std::string_view output) const {
    std::vector<CommittedFile> files;
    for (std::string_view line : splitDroppingEmpty(output, '\n')) {
        auto fields = splitDroppingEmpty(line, '\t');
        if (fields.size() < 2) continue;
        // The code may carry a score, and here the previous path comes first: R100, old.txt,
        // new.txt lists new.txt as renamed from old.txt.
        if (isRenameOrCopy(fields[0].front())) {
            if (fields.size() != 3) continue;
            files.emplace_back(std::string(fields[2]), GitChangeType::renamed(std::string(fields[1])));
        } else {
            files.emplace_back(std::string(fields[1]),
                               mapSimpleStatusCode(fields[0]).value_or(GitChangeType::modified()));
        }
    }
    return CommittedFiles(std::move(files));
}

}  // namespace kelvane
