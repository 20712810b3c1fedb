#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <base/AtomicWrite.h>
#include <base/WholeFile.h>
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The length of the line break starting at `i`, or 0. CR LF counts as one
// break; LF, CR, VT, FF, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR each count alone.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char c = byte(i);
    if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

bool containsLineBreak(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lineBreakLength(text, i) != 0) return true;
    }
    return false;
}

bool containsLine(std::string_view text, std::string_view line) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = lineBreakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (text.substr(start, i - start) == line) return true;
        i += length;
        start = i;
    }
    return text.substr(start) == line && start < text.size();
}

// git reads an ignore file's lines at LF and drops a CR before it, so those
// are the two endings worth keeping; the file's last line break decides.
std::string_view lineEnding(std::string_view text) {
    const std::size_t lf = text.rfind('\n');
    if (lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r') return "\r\n";
    return "\n";
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

WorkingTreeStatus GitRepository::getWorkingTreeStatus() {
    return workingTree_->workingTreeStatus();
}

namespace {

struct Located {
    bool bare = false;
    bool insideGitFolder = false;
    fs::path gitDirectory;
    std::optional<fs::path> top;
};

// What git makes of the folder `runner` runs it in: its answers come a line
// each, as far as it got.
Located locateIn(GitCommandable& runner) {
    const CommandResult result = runner.run(GitCommand::LocateWorkTree{});
    std::vector<std::string> lines;
    std::string_view rest = result.standardOutput;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    Located located;
    located.bare = !lines.empty() && lines[0] == "true";
    located.insideGitFolder = lines.size() > 1 && lines[1] == "true";
    if (located.bare || located.insideGitFolder) return located;
    if (result.exitCode != 0 || lines.size() < 4 || lines[2].empty() || lines[3].empty()) {
        if (result.indicatesNotARepository()) throw GitError::notARepository();
        // A repository git will not trust, say: git's words say why.
        throw GitError::workingTreeStatusFailed().because(result);
    }
    located.gitDirectory = fs::path(lines[2]);
    located.top = fs::path(lines[3]);
    return located;
}

bool isSameFolder(const fs::path& first, const fs::path& second) {
    std::error_code error;
    return fs::equivalent(first, second, error);
}

}  // namespace

RepositoryLocation GitRepository::locate(const fs::path& folder, const CommandRunner::GitLookup& lookup) {
    CommandRunner runner(folder, lookup);
    const Located located = locateIn(runner);
    if (located.bare) throw GitError::bareRepository(folder.string());
    if (located.insideGitFolder) throw GitError::insideGitFolder(folder.string());
    const fs::path& top = *located.top;
    // The folder as the user named it (through a link, say) when it is the top.
    if (isSameFolder(top, folder)) return RepositoryLocation{folder, std::nullopt};
    // Git names the top from where the repository is, or from its settings
    // (core.worktree): git run in the top must find the same repository,
    // else it is told which.
    try {
        CommandRunner there(top, lookup);
        const Located again = locateIn(there);
        if (again.top && isSameFolder(*again.top, top) && isSameFolder(again.gitDirectory, located.gitDirectory)) {
            return RepositoryLocation{top, std::nullopt};
        }
    } catch (const GitError&) {
    }
    return RepositoryLocation{top, located.gitDirectory};
}

fs::path GitRepository::workspaceFolder(const fs::path& folder, const CommandRunner::GitLookup& lookup) {
    const RepositoryLocation location = locate(folder, lookup);
    return location.gitDirectory ? folder : location.workTree;
}

void GitRepository::requireWorkTreeTop() {
    // A bare repository, a folder inside a work tree, its git folder, or one
    // whose work tree is set elsewhere without its git folder named: every
    // path git reports would be read, restored or removed against the wrong
    // folder. Anything git fails on otherwise (a repository it will not
    // trust, say) fails as the status read would, leaving the workspace
    // remembered.
    const Located located = locateIn(*commandRunner_);
    if (located.bare) throw GitError::bareRepository(url_.string());
    if (located.insideGitFolder) throw GitError::insideGitFolder(url_.string());
    const fs::path& top = *located.top;
    if (isSameFolder(top, url_)) return;
    std::error_code error;
    const fs::path inside = fs::weakly_canonical(url_, error).lexically_relative(fs::weakly_canonical(top, error));
    if (!inside.empty() && *inside.begin() != "..") throw GitError::notWorkTreeTop(top.string());
    throw GitError::workTreeElsewhere(top.string());
}

void GitRepository::ignore(const std::string& pattern) {
    // One pattern is one line: a line break would add patterns nobody asked
    // for, and git would cut a line at a NUL.
    if (pattern.find('\0') != std::string::npos || containsLineBreak(pattern)) {
        throw std::invalid_argument("An ignore pattern must be a single line.");
    }

    {
        std::lock_guard lock(ignoreMutex_);
        // A linked ignore file is refused, never edited where it points: a
        // cloned repository may link it to any file of the user's, and git
        // does not read a linked one anyway.
        const fs::path file = writableWorkingTreeFile(url_, ".gitignore");

        // The file is rewritten whole, so a text we could not read would be
        // lost: anything but a missing file or a readable one is an error. git
        // reads it as bytes, and so it is kept: a name that is not UTF-8 is
        // ignored by its own bytes. A link put there since the check is not followed.
        const std::optional<base::WholeFile> existing = base::WholeFile::read(file, base::WholeFile::Link::refuse);
        const std::string_view oldText = existing ? std::string_view(existing->bytes) : std::string_view();
        if (containsLine(oldText, pattern)) return;
        // Replacing the file needs only a writable folder; a file the user
        // made read-only stays as it is, as it would for an in-place append.
        if (existing && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            fail("cannot write the ignore file", file, errno);
        }

        const std::string_view ending = lineEnding(oldText);
        std::string newText(oldText);
        if (!newText.empty() && newText.back() != '\n') {
            newText += (ending == "\r\n" && newText.back() == '\r') ? std::string_view("\n") : ending;
        }
        newText += pattern;
        newText += ending;
        // Readers see the old text or the new one; the file keeps its
        // permissions (and owner where allowed).
        base::writeFileAtomically(file, newText);
    }
    workingTree_->invalidateIndexCache();
    eventPublisher_->send(GitEvent{GitEvent::IgnoreUpdated{pattern}});
}

std::string GitRepository::ignorePatternForPath(const std::string& path) {
    if (path.empty()) throw std::invalid_argument("An empty path has no ignore pattern.");
    if (path.find('\0') != std::string::npos || containsLineBreak(path)) {
        throw std::invalid_argument("The path '" + path + "' cannot be written as an ignore pattern.");
    }
    // A leading slash anchors the pattern at the repository root, which also
    // keeps a leading "!" or "#" of the name from reading as negation or comment.
    std::string pattern = path.front() == '/' ? "" : "/";
    // git drops unescaped spaces at the end of a line.
    const std::size_t lastNonSpace = path.find_last_not_of(' ');
    const std::size_t trailingSpaces = lastNonSpace == std::string::npos ? 0 : lastNonSpace + 1;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '*' || c == '?' || c == '[' || c == '\\' || (c == ' ' && i >= trailingSpaces)) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace kelvane
