#include <kelvane/GitRepository/GitRepository.h>

#include <base/WholeFile.h>
#include <kelvane/Extensions/DecimalInteger.h>
#include <kelvane/Extensions/EndedFields.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/ObjectCache/CacheKey.h>
#include <kelvane/ObjectCache/CacheSizeEstimate.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <future>
#include <string_view>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// A copy of `hunks` for the cache. Its line arrays share the texts: only
// the lines themselves are copied.
std::vector<DiffHunk> copiedForCache(const std::vector<DiffHunk>& hunks) {
    std::vector<DiffHunk> copy;
    copy.reserve(hunks.size());
    for (const DiffHunk& hunk : hunks) {
        DiffHunk& into = copy.emplace_back(
            DiffHunk{hunk.id, hunk.header, {}, hunk.hasNoNewlineAtEnd, hunk.noNewlineSide, hunk.lineBytes});
        into.lines.resize(hunk.lines.size());
        // A line is its id, its type and its segments.
        for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
            into.lines[i].id = hunk.lines[i].id;
            into.lines[i].type = hunk.lines[i].type;
        }
        SegmentList::copyEach(hunk.lines.data(), into.lines.data(), hunk.lines.size(), &DiffLine::segments);
    }
    return copy;
}

// Caches a copy of `hunks`: the one the parse kept alongside where there is
// one. Otherwise a big diff is sized on other threads while this one copies
// it: both read every line, and sizing reads all the text.
void cacheFileDiff(ObjectCacheProtocol& cache, const CacheKey& key, const std::vector<DiffHunk>& hunks,
                   std::optional<GitDiffParser::Incremental::Copy> kept) {
    if (kept) {
        const std::int64_t estimated = estimatedDiffCacheSize(kept->hunks.size(), kept->lineCodePoints);
        cache.setObject(key, CachedObject{std::make_shared<const std::vector<DiffHunk>>(std::move(kept->hunks)),
                                          typeid(std::vector<DiffHunk>), estimated});
        return;
    }
    std::size_t lineCount = 0;
    for (const DiffHunk& hunk : hunks) lineCount += hunk.lines.size();
    std::future<std::int64_t> size;
    if (lineCount >= 32768) {
        try {
            size = std::async(std::launch::async, [&hunks] { return estimatedCacheSize(hunks); });
        } catch (const std::system_error&) {
            // No thread to spare: sized after the copy.
        }
    }
    std::vector<DiffHunk> copy = copiedForCache(hunks);
    const std::int64_t estimated = size.valid() ? size.get() : ObjectCacheProtocol::estimatedSizeOf(hunks);
    cache.setObject(key, CachedObject{std::make_shared<const std::vector<DiffHunk>>(std::move(copy)),
                                      typeid(std::vector<DiffHunk>), estimated});
}

// Adds up git's numstat lines ("added<TAB>removed<TAB>path") as they
// arrive, in pieces cut anywhere: the counts of a commit of 100,000 files
// are ready when git ends, and its output is never held whole.
class NumstatCounter {
public:
    void add(std::string_view piece) {
        forEachEndedField(piece, '\n', partial_, [this](std::string_view line) { countLine(line); });
    }

    // The last line needs no line feed.
    LineStats finish() {
        countLine(partial_);
        partial_.clear();
        return stats_;
    }

private:
    // Fields are separated by runs of tabs; "-" counts of a binary file
    // are no numbers and leave the line out.
    void countLine(std::string_view line) {
        const std::string_view added = nextField(line);
        const std::string_view removed = nextField(line);
        if (removed.empty()) return;
        const auto a = parseDecimalInteger(added);
        const auto r = parseDecimalInteger(removed);
        if (!a || !r) return;
        stats_.added += *a;
        stats_.removed += *r;
    }

    static std::string_view nextField(std::string_view& line) {
        const std::size_t start = std::min(line.find_first_not_of('\t'), line.size());
        const std::size_t end = std::min(line.find('\t', start), line.size());
        const std::string_view field = line.substr(start, end - start);
        line.remove_prefix(end);
        return field;
    }

    std::string partial_;
    LineStats stats_;
};

LineStats numstatOf(GitCommandable& runner, const GitCommand& command) {
    NumstatCounter counter;
    const CommandResult result = runner.runStreamingOutput(command, base::CancellationToken::none(),
                                                           [&counter](std::string_view piece) { counter.add(piece); });
    if (!result.succeeded()) throw GitError::diffFailed().because(result);
    return counter.finish();
}

// Line feeds plus one for a last line without one; none for a file whose
// first 8192 bytes hold a NUL (binary). Only regular files are read, opened by
// the one reader: a link could lead anywhere, a device or pipe could block for
// ever, and a check before the open could be undone before it.
std::int64_t countLines(const fs::path& location) {
    std::int64_t lines = 0, total = 0;
    char last = '\n';
    bool binary = false;
    try {
        base::WholeFile::readInPieces(location, base::WholeFile::Link::refuse, [&](std::string_view piece) {
            if (total < 8192 && piece.substr(0, static_cast<std::size_t>(8192 - total)).find('\0') != std::string_view::npos) {
                binary = true;
                return false;
            }
            lines += static_cast<std::int64_t>(countOf(piece, '\n'));
            last = piece.back();
            total += static_cast<std::int64_t>(piece.size());
            return true;
        });
    } catch (const fs::filesystem_error&) {
        return 0;
    }
    if (binary) return 0;
    if (total > 0 && last != '\n') ++lines;
    return lines;
}

// git's diff of a new symbolic link that leads to a folder, which "--no-index"
// cannot give (it looks into the folder): the link's target as the file's
// text, as git shows any new link. None for anything else.
std::optional<std::string> newLinkToFolderDiff(const fs::path& location) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(location, error)) || error) return std::nullopt;
    if (!fs::is_directory(fs::status(location, error)) || error) return std::nullopt;
    const fs::path target = fs::read_symlink(location, error);
    if (error) return std::nullopt;
    const std::string text = target.string();
    std::string body;
    std::size_t lines = 0;
    for (std::string_view rest = text; !rest.empty(); ++lines) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        body += '+';
        body += rest.substr(0, end);
        body += '\n';
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    if (!text.ends_with('\n')) body += "\\ No newline at end of file\n";
    const std::string count = lines == 1 ? "" : "," + std::to_string(lines);
    // No name in the headers: nothing in it may read as a line of the diff.
    return "new file mode 120000\n@@ -0,0 +1" + count + " @@\n" + body;
}

}  // namespace

std::vector<DiffHunk> GitRepository::getFileDiff(const std::string& commitId, const std::string& path,
                                                 const std::optional<std::string>& previousPath) {
    const CacheKey key = CacheKey::fileDiff(commitId, path, previousPath);
    if (auto cached = cache_->get<std::vector<DiffHunk>>(key)) return *cached;
    // Every commit but a root one is read against its first parent, so that
    // diff runs first. When git wrote it, it is the answer whatever the
    // commit's parents: they decide only what an empty or failed first-parent
    // diff means (a root commit, a stash's untracked file), and only then is
    // the commit read.
    const bool isObjectId = commitId.size() >= 4 && commitId.size() <= 64 &&
                            std::all_of(commitId.begin(), commitId.end(), [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                            });
    std::optional<StreamedDiff> firstParent;
    if (isObjectId) {
        try {
            firstParent = streamDiff(GitCommand::DiffCommits{commitId + "^", commitId, path, previousPath},
                                     base::CancellationToken::none(), true);
        } catch (const std::exception&) {
            // Read again below the usual way, which reports what went wrong.
        }
        if (firstParent && firstParent->exitCode != 0) firstParent.reset();
        // git did not pair the two paths: the file's own diff answers.
        if (previousPath && firstParent && firstParent->bytes == 0) return getFileDiff(commitId, path, std::nullopt);
    }
    std::optional<GitDiffParser::Incremental::Copy> copy;
    std::vector<DiffHunk> hunks;
    if (firstParent && firstParent->bytes != 0) {
        copy = std::move(firstParent->copy);
        hunks = std::move(firstParent->hunks);
    } else {
        const std::optional<Commit> commit = getCommit(commitId);
        if (!commit) return {};
        if (commit->parents.empty()) firstParent.reset();
        hunks = fetchFileDiff(*commit, path, previousPath, std::move(firstParent));
    }
    if (!hunks.empty()) cacheFileDiff(*cache_, key, hunks, std::move(copy));
    return hunks;
}

GitRepository::StreamedDiff GitRepository::streamDiff(const GitCommand& command, const base::CancellationToken& token,
                                                      bool keepCopy) {
    GitDiffParser::Incremental reading;
    if (keepCopy) reading.keepCopy();
    StreamedDiff diff;
    diff.exitCode = commandRunner_
                        ->runKeepingOutput(command, token,
                                           [&reading](std::string_view piece, const auto& mapping) {
                                               reading.add(piece, mapping);
                                           })
                        .exitCode;
    diff.bytes = reading.bytes();
    if (diff.exitCode == 0) {
        // Highlighting a diff nobody waits for any more would only hold the caller up.
        token.throwIfCancelled();
        diff.hunks = reading.finish();
        diff.copy = reading.takeCopy();
    }
    return diff;
}

// A merge too is read against its first parent: that is the change it made to
// its branch, the one its file list and line counts show and that reverting a
// hunk of it undoes. A stash's files come from its first parent as well, its
// untracked ones from its third. A root commit added every file it has.
std::vector<DiffHunk> GitRepository::fetchFileDiff(const Commit& commit, const std::string& path,
                                                   const std::optional<std::string>& previousPath,
                                                   std::optional<StreamedDiff> firstParentDiff) {
    if (commit.parents.empty()) return diffFromEmptyTree(commit.id, path);
    if (!firstParentDiff) return getDiffForRegularCommit(commit.id, commit.parents[0], path, previousPath);
    if (firstParentDiff->bytes != 0) return std::move(firstParentDiff->hunks);
    if (commit.parents.size() < 3) return {};
    return getDiffForUntrackedStashFile(commit.id, path);
}

std::vector<DiffHunk> GitRepository::getDiffForRegularCommit(const std::string& commitId, const std::string& parentId,
                                                             const std::string& path,
                                                             const std::optional<std::string>& previousPath) {
    CommandResult result = commandRunner_->run(GitCommand::DiffCommits{parentId, commitId, path, previousPath});
    // A diff git could not produce (a partial clone's missing blob) is no "nothing changed".
    if (!result.succeeded()) throw GitError::diffFailed().because(result);
    if (!result.standardOutput.empty()) return diffParser_.parse(result.standardOutput);
    if (previousPath) return getDiffForRegularCommit(commitId, parentId, path, std::nullopt);
    return getDiffForUntrackedStashFile(commitId, path);
}

std::vector<DiffHunk> GitRepository::getDiffForUntrackedStashFile(const std::string& commitId,
                                                                  const std::string& path) {
    std::optional<Commit> commit = getCommit(commitId);
    if (!commit || commit->parents.size() <= 2) return {};
    return diffFromEmptyTree(commit->parents[2], path);
}

std::vector<DiffHunk> GitRepository::diffFromEmptyTree(const std::string& commitId, const std::string& path) {
    CommandResult result = commandRunner_->run(GitCommand::DiffFromEmpty{emptyTreeId(), commitId, path});
    if (!result.succeeded()) throw GitError::diffFailed().because(result);
    return diffParser_.parse(result.standardOutput);
}

std::string GitRepository::emptyTreeId() {
    const std::lock_guard lock(emptyTreeMutex_);
    if (emptyTree_) return *emptyTree_;
    const CommandResult result = commandRunner_->run(GitCommand::EmptyTree{});
    const std::string id = trimmed(result.standardOutput);
    if (!result.succeeded() || id.empty()) throw GitError::diffFailed().because(result);
    emptyTree_ = id;
    return id;
}

std::vector<DiffHunk> GitRepository::getUnstagedDiff(const WorkingTreeFile& file) {
    const auto& change = file.unstaged();
    if (!change) return {};
    const bool untracked = change->is(GitChangeType::Case::untracked);
    // A deletion in the working tree is compared with the index, like any
    // other unstaged change: against HEAD, a partly staged deletion would show
    // lines that are no longer in the index and could not be staged.
    std::vector<DiffHunk> hunks;
    std::optional<CommandResult> failure;
    if (!readFileDiff(file.path(), false, untracked, change->previousPath(), &hunks, &failure)) {
        throw GitError::diffFailed().because(*failure);
    }
    return hunks;
}

std::vector<DiffHunk> GitRepository::getStagedDiff(const WorkingTreeFile& file) {
    const auto& change = file.staged();
    if (!change) return {};
    // "--cached" for deletions too: the HEAD form compares with the working
    // tree, which may hold a new untracked file under the path.
    std::vector<DiffHunk> hunks;
    std::optional<CommandResult> failure;
    if (!readFileDiff(file.path(), true, false, change->previousPath(), &hunks, &failure)) {
        throw GitError::diffFailed().because(*failure);
    }
    return hunks;
}

std::optional<DiffMemo::Diff> GitRepository::readFileDiff(const std::string& path, bool staged, bool untracked,
                                                          const std::optional<std::string>& previousPath,
                                                          std::vector<DiffHunk>* take,
                                                          std::optional<CommandResult>* failure) {
    if (untracked) {
        if (auto linkDiff = newLinkToFolderDiff(url_ / path)) {
            DiffMemo::Diff diff = DiffMemo::Diff::read(diffParser_, *linkDiff);
            if (take) *take = *diff.hunks;
            return diff;
        }
    }
    // Read before git starts: a change during the run then shows in one of
    // the two readings. An untracked file's diff is never checked again.
    std::optional<DiffMemo::Outline> before;
    if (!untracked && !previousPath) before = diffMemo_->outlineOf(path, staged, diffMemo_->now());
    // The path's entries are looked up in the index while git runs, where the
    // diff will be small enough to keep: the lookup walks the whole index.
    std::future<void> entriesAhead;
    struct stat file {};
    if (before && ::lstat((url_ / path).c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
        file.st_size <= static_cast<off_t>(DiffMemo::maxTextBytes)) {
        try {
            entriesAhead = std::async(std::launch::async, [this, path] { diffMemo_->readEntriesAhead(path); });
        } catch (const std::system_error&) {
            // No thread to spare: the state reads them itself.
        }
    }
    // Read while git writes: by the time it exits only the word highlights are left.
    DiffMemo::Diff diff;
    GitDiffParser::Incremental reading([&diff](std::string_view line) { diff.readAnnouncement(line); });
    const CommandResult result = commandRunner_->runKeepingOutput(
        GitCommand::Diff{path, staged, untracked, false, previousPath}, base::CancellationToken::none(),
        [&reading](std::string_view piece, const auto& mapping) { reading.add(piece, mapping); });
    // "--no-index" exits with 1 when the files differ.
    if (result.exitCode != 0 && !(untracked && result.exitCode == 1)) {
        if (failure) *failure = result;
        return std::nullopt;
    }
    // git did not pair the two paths: the file's own diff answers.
    if (previousPath && reading.bytes() == 0) return readFileDiff(path, staged, untracked, std::nullopt, take, failure);
    std::vector<DiffHunk> hunks = reading.finish();
    if (entriesAhead.valid()) entriesAhead.wait();
    std::optional<std::string> state;
    if (before && reading.bytes() <= DiffMemo::maxTextBytes) {
        state = diffMemo_->stateSince(path, staged, *before);
    }
    const bool keep = state.has_value();
    if (!take) {
        diff.hunks = std::make_shared<const std::vector<DiffHunk>>(std::move(hunks));
    } else if (keep) {
        diff.hunks = std::make_shared<const std::vector<DiffHunk>>(hunks);
    }
    if (keep) diffMemo_->remember(path, staged, std::move(*state), diff);
    if (take) *take = std::move(hunks);
    return diff;
}

std::optional<FileModeChange> GitRepository::getModeChange(const std::string& path,
                                                          const std::optional<std::string>& previousPath,
                                                          const std::optional<std::string>& commitId, bool staged) {
    const CommandResult result = commandRunner_->run(GitCommand::RawDiff{commitId, staged, path, previousPath});
    if (!result.succeeded()) throw GitError::diffFailed().because(result);
    if (previousPath && result.standardOutput.empty()) return getModeChange(path, std::nullopt, commitId, staged);
    // ":<old mode> <new mode> <old id> <new id> <status>" and NUL-ended paths;
    // an added or deleted file has a mode of zeros on its missing side.
    const std::string_view output = result.standardOutput;
    if (output.empty()) return std::nullopt;
    const std::string_view record = output.substr(1, output.find('\0') - 1);
    const std::size_t firstSpace = record.find(' ');
    const std::size_t secondSpace =
        firstSpace == std::string_view::npos ? std::string_view::npos : record.find(' ', firstSpace + 1);
    if (!output.starts_with(':') || secondSpace == std::string_view::npos) throw GitError::diffFailed();
    const std::string oldMode(record.substr(0, firstSpace));
    const std::string newMode(record.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    const auto absent = [](const std::string& mode) { return mode.find_first_not_of('0') == std::string::npos; };
    if (oldMode == newMode || absent(oldMode) || absent(newMode)) return std::nullopt;
    return FileModeChange{oldMode, newMode};
}

std::string GitRepository::getRawStagedDiff() {
    CommandResult result = commandRunner_->run(GitCommand::Diff{".", true, false, false});
    if (!result.succeeded()) throw GitError::diffFailed().because(result);
    // Read as text, not applied.
    return repairedUTF8(std::move(result.standardOutput));
}

LineStats GitRepository::getLineStats(const std::optional<std::string>& commitId) {
    if (commitId) return numstatOf(*commandRunner_, GitCommand::Numstat{commitId});
    auto untracked = std::async(std::launch::async, [this] { return countUntrackedLines(); });
    LineStats stats;
    try {
        stats = numstatOf(*commandRunner_, GitCommand::Numstat{std::nullopt});
    } catch (...) {
        untracked.wait();
        throw;
    }
    stats.added += untracked.get();
    return stats;
}

std::int64_t GitRepository::countUntrackedLines() {
    CommandResult result = commandRunner_->run(GitCommand::LsFilesUntracked{});
    if (!result.succeeded() || result.standardOutput.empty()) return 0;
    std::int64_t total = 0;
    for (auto path : splitDroppingEmpty(result.standardOutput, '\0')) total += countLines(url_ / fs::path(std::string(path)));
    return total;
}

std::string GitRepository::getFileContent(const std::string& path, const std::string& ref) {
    CommandResult result = commandRunner_->run(GitCommand::ShowFile{ref, path});
    if (result.succeeded()) return result.standardOutput;
    if (result.standardError.find("does not exist") != std::string::npos ||
        result.standardError.find("unknown revision") != std::string::npos) {
        throw GitError::fileNotFound(path, ref);
    }
    throw GitError::getFileContentFailed(path, ref).because(result);
}

namespace {

std::optional<std::string> readIndexStageBytes(GitCommandable& runner, const std::string& path, std::int64_t stage,
                                       bool forWorkingTree) {
    CommandResult result = runner.run(GitCommand::ShowIndexStage{stage, path, forWorkingTree});
    if (result.succeeded()) return std::move(result.standardOutput);
    // "is in the index, but not at stage 2", "does not exist (neither on disk
    // nor in the index)", "exists on disk, but not in the index".
    if (result.outputContainsAny({"but not at stage", "does not exist", "but not in the index"})) return std::nullopt;
    throw GitError::getFileContentFailed(path, ":" + std::to_string(stage)).because(result);
}

}  // namespace

std::optional<std::string> GitRepository::readIndexStage(const std::string& path, std::int64_t stage) {
    return readIndexStageBytes(*commandRunner_, path, stage, false);
}

std::optional<std::string> GitRepository::readIndexStageForWorkingTree(const std::string& path, std::int64_t stage) {
    return readIndexStageBytes(*commandRunner_, path, stage, true);
}

std::optional<FileMode> GitRepository::readIndexStageMode(const std::string& path, std::int64_t stage) {
    CommandResult result = commandRunner_->run(GitCommand::LsFilesStaged{path});
    if (!result.succeeded()) throw GitError::getFileContentFailed(path, ":" + std::to_string(stage)).because(result);
    // "<mode> <id> <stage>\t<path>" records; the same name as a folder lists
    // the files under it, so only the path itself counts.
    const std::string_view output = result.standardOutput;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view record = output.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos || record.substr(tab + 1) != path) continue;
        const std::string_view metadata = record.substr(0, tab);
        const std::size_t firstSpace = metadata.find(' ');
        const std::size_t lastSpace = metadata.rfind(' ');
        if (firstSpace == std::string_view::npos || metadata.substr(lastSpace + 1) != std::to_string(stage)) continue;
        std::uint32_t raw = 0;
        const std::string_view mode = metadata.substr(0, firstSpace);
        const auto [last, error] = std::from_chars(mode.data(), mode.data() + mode.size(), raw, 8);
        if (error != std::errc{} || last != mode.data() + mode.size()) break;
        return fileModeFromRawValue(raw);
    }
    return std::nullopt;
}

std::optional<std::string> GitRepository::readBlob(const std::string& commitId, const std::string& path) {
    CommandResult result = commandRunner_->run(GitCommand::ShowBlob{commitId, path});
    if (result.succeeded()) return std::move(result.standardOutput);
    // "path 'x' does not exist in 'abc'", "exists on disk, but not in 'abc'";
    // git says the latter for an unknown commit too, so the commit is checked.
    if (result.outputContainsAny({"does not exist in", "but not in '"}) &&
        commandRunner_->run(GitCommand::RevParse{commitId + "^{commit}"}).succeeded()) {
        return std::nullopt;
    }
    throw GitError::getFileContentFailed(path, commitId).because(result);
}

}  // namespace kelvane
