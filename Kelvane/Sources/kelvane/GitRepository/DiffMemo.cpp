/*
 * Keeps parsed diffs under a state string and finds one again only while that string is unchanged.
 * A caller takes a state, or an outline that stateSince later turns into a state if nothing moved,
 * and hands it to remember; find compares it exactly. A state joins the path's index entries,
 * answered from the last index read where possible, with HEAD's commit or the working file's
 * status. One mutex guards that last read and another the diffs; neither is held while files are
 * read.
 */
#include <kelvane/GitRepository/DiffMemo.h>

#include <kelvane/GitIndexReader/IndexEntryLookup.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/CacheSizeEstimate.h>
#include <kelvane/RefReader/HeadLookup.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace kelvane {

namespace {

// The trailing space keeps neighbours apart: 1 and 23 give "1 23 ", which 12 and 3 cannot.
void appendNumber(std::string& to, std::int64_t value) {
    to += std::to_string(value);
    to += ' ';
}

DiffMemo::Clock::time_point timeOf(const struct timespec& time) {
    return DiffMemo::Clock::time_point(std::chrono::duration_cast<DiffMemo::Clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// The prefix keeps the two sides of one path apart, and the NUL marks where the entries end and
// the rest begins.
std::string composedState(bool staged, const std::string& entries, const std::string& rest) {
    std::string state = staged ? "staged " : "unstaged ";
    state += entries;
    state += '\0';
    state += rest;
    return state;
}

}  // namespace

DiffMemo::Diff DiffMemo::Diff::announcedIn(std::string_view text) {
    Diff diff;
    for (std::size_t start = 0; start < text.size();) {
        // Without a final line feed, find gives npos and min turns it into the text's size:
        // "ab\ncd" yields 0 to 2, then 3 to 5, and start becomes 6, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        diff.readAnnouncement(text.substr(start, end - start));
        start = end + 1;
    }
    return diff;
}

// Flags are set and not cleared, so lines can be fed one after another. Hunk lines begin with a
// space, plus, minus or backslash, so file content cannot pass for an announcement.
void DiffMemo::Diff::readAnnouncement(std::string_view line) {
    if (line.starts_with("new file mode ")) newFile = true;
    if (line.starts_with("deleted file mode ")) deletion = true;
}

DiffMemo::Diff DiffMemo::Diff::read(const GitDiffParser& parser, std::string_view text) {
    Diff diff = announcedIn(text);
    diff.hunks = std::make_shared<const std::vector<DiffHunk>>(parser.parse(text));
    return diff;
}

DiffMemo::DiffMemo(std::filesystem::path workTree, Now now)
    : DiffMemo(workTree, GitRepository::gitDirectory(workTree), std::move(now)) {}

DiffMemo::DiffMemo(std::filesystem::path workTree, std::filesystem::path gitDirectory, Now now)
    : workTree_(std::move(workTree)), now_(std::move(now)), gitDirectory_(std::move(gitDirectory)) {}

std::optional<std::string> DiffMemo::stateOf(const std::string& path, bool staged,
                                             std::optional<Clock::time_point> writtenBefore) const {
    std::optional<IndexRead> index = indexEntriesOf(path);
    if (!index || !index->entries) return std::nullopt;
    std::optional<std::string> rest = restOf(path, staged, writtenBefore);
    if (!rest) return std::nullopt;
    return composedState(staged, *index->entries, *rest);
}

std::optional<DiffMemo::Outline> DiffMemo::outlineOf(const std::string& path, bool staged,
                                                    std::optional<Clock::time_point> writtenBefore) const {
    std::optional<IndexFileIdentity> index = IndexFileIdentity::of(gitDirectory_ / "index");
    if (!index || !index->exists) return std::nullopt;
    std::optional<std::string> rest = restOf(path, staged, writtenBefore);
    if (!rest) return std::nullopt;
    return Outline{*index, std::move(*rest)};
}

std::optional<std::string> DiffMemo::stateSince(const std::string& path, bool staged, const Outline& before) const {
    std::optional<IndexRead> index = indexEntriesOf(path);
    if (!index || !index->entries || index->identity != before.index) return std::nullopt;
    // No time limit is needed here: the rest holds the file's times, so equality with the
    // outline's rest carries over whatever check the outline passed.
    std::optional<std::string> rest = restOf(path, staged, std::nullopt);
    // An empty optional never equals a string, so a rest that cannot be read ends here too.
    if (rest != before.rest) return std::nullopt;
    return composedState(staged, *index->entries, *rest);
}

std::optional<std::string> DiffMemo::restOf(const std::string& path, bool staged,
                                            std::optional<Clock::time_point> writtenBefore) const {
    if (staged) return HeadLookup::resolvedHead(gitDirectory_);
    struct stat info {};
    // lstat, because git diffs a symbolic link itself and not the file it points to.
    if (::lstat((workTree_ / path).c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        return "absent";
    }
    // A folder here is a submodule or a type change; its diff depends on more
    // than the folder's status.
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    if (writtenBefore) {
        // With the window of 2 s and a read begun at second 100, a file written at 98 or later
        // gives none, while one written at 97 passes. The change time is tested as well because
        // programs can set the modification time back.
        const Clock::time_point settled = *writtenBefore - racyWindow;
        if (timeOf(info.st_mtim) >= settled || timeOf(info.st_ctim) >= settled) return std::nullopt;
    }
    std::string rest;
    for (std::int64_t value :
         {static_cast<std::int64_t>(info.st_dev), static_cast<std::int64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_mode), static_cast<std::int64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec),
          static_cast<std::int64_t>(info.st_ctim.tv_sec), static_cast<std::int64_t>(info.st_ctim.tv_nsec)}) {
        appendNumber(rest, value);
    }
    return rest;
}

std::optional<DiffMemo::IndexRead> DiffMemo::indexEntriesOf(const std::string& path) const {
    const std::filesystem::path indexFile = gitDirectory_ / "index";
    const std::optional<IndexFileIdentity> before = IndexFileIdentity::of(indexFile);
    if (!before || !before->exists) return std::nullopt;
    {
        std::lock_guard lock(indexMutex_);
        // A read without entries matches whatever the path, while one with entries serves only the
        // path it was made for.
        if (lastIndexRead_ && lastIndexRead_->identity == *before &&
            (!lastIndexRead_->entries || lastIndexRead_->path == path)) {
            return lastIndexRead_;
        }
    }
    IndexRead read{*before, path, IndexEntryLookup::entriesOf(indexFile, path)};
    // The same identity before and after shows that the entries come from one version of the
    // index. If it differs, nothing is stored and the caller gets none.
    if (IndexFileIdentity::of(indexFile) != before) return std::nullopt;
    std::lock_guard lock(indexMutex_);
    lastIndexRead_ = read;
    return read;
}

void DiffMemo::remember(const std::string& path, bool staged, std::string state, Diff diff) {
    // A diff from announcedIn has no hunks and is not kept.
    if (!diff.hunks) return;
    const std::int64_t bytes = estimatedCacheSize(*diff.hunks);
    if (bytes > maxBytes) return;
    std::lock_guard lock(mutex_);
    // One diff is kept per path and side. The old one goes before room is made, so its bytes do
    // not push out other entries.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->path == path && it->staged == staged) {
            bytes_ -= it->bytes;
            entries_.erase(it);
            break;
        }
    }
    // With 60,000,000 bytes held and 10,000,000 coming, the oldest go until at most 54,000,000
    // remain. The loop ends at the latest with an empty list, where the new diff fits because of
    // the check above.
    while (!entries_.empty() && (entries_.size() >= maxEntries || bytes_ + bytes > maxBytes)) {
        bytes_ -= entries_.front().bytes;
        entries_.pop_front();
    }
    bytes_ += bytes;
    entries_.push_back(Entry{path, staged, std::move(state), std::move(diff), bytes});
}

// A hit does not move its entry, so eviction follows the order of remembering, not of use. The
// returned copy shares the hunks, which stay alive even if the entry is evicted.
std::optional<DiffMemo::Diff> DiffMemo::find(const std::string& path, bool staged, const std::string& state) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.path == path && entry.staged == staged && entry.state == state) return entry.diff;
    }
    return std::nullopt;
}

}  // namespace kelvane
