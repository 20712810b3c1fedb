/*
 * Builds a repository object around two git runners and runs multi-step git workflows through it.
 * The shorter constructors delegate to the longest one, which wraps both runners so that they
 * share a write lock and a callback dropping the index snapshot, then hands the wrapped foreground
 * runner to the readers. Paths inside the git folder come from the location given at construction
 * or, without one, from resolving the work tree's .git entry. A workflow clears the cached state
 * its commands may have changed before it reports success or failure.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitCommand/WriteSerialisingRunner.h>
#include <kelvane/GitIndexReader/GitIndexReader.h>
#include <kelvane/ObjectCache/CacheKey.h>
#include <kelvane/RefReader/RefReader.h>
#include <base/WholeFile.h>
#include <kelvane/WorkingTree/WorkingTreeReader.h>

#include <fstream>
#include <sstream>

namespace kelvane {

namespace fs = std::filesystem;

// The path is copied, not moved, into the first argument: the runners are built from it in the
// same argument list, whose evaluation order is unspecified.
GitRepository::GitRepository(fs::path url, std::shared_ptr<ObjectCacheProtocol> cache)
    : GitRepository(url, std::move(cache), std::make_shared<CommandRunner>(url), std::make_shared<CommandRunner>(url)) {}

// The git folder goes to both runners and to the object itself, so the git processes and gitURL()
// work on the same repository.
GitRepository::GitRepository(const RepositoryLocation& location, std::shared_ptr<ObjectCacheProtocol> cache)
    : GitRepository(location.workTree, std::move(cache),
                    std::make_shared<CommandRunner>(location.workTree, CommandRunner::GitLookup::standard(),
                                                    CommandRunner::defaultStallBound, location.gitDirectory),
                    std::make_shared<CommandRunner>(location.workTree, CommandRunner::GitLookup::standard(),
                                                    CommandRunner::defaultStallBound, location.gitDirectory),
                    location.gitDirectory) {}

// Building diffMemo_ calls gitURL(), which reads url_ and gitDirectory_. Members initialise in the
// order the class declares them, not the order listed here, so both must be declared before
// diffMemo_.
GitRepository::GitRepository(fs::path url, std::shared_ptr<ObjectCacheProtocol> cache,
                             std::shared_ptr<GitCommandable> commandRunner,
                             std::shared_ptr<GitCommandable> backgroundRunner,
                             std::optional<fs::path> gitDirectory, DiffMemo::Now now)
    : protectedBranches_{"main", "master", "develop", "production", "staging"},
      eventPublisher_(GitEventPublisher::create()),
      workingTreeParser_(std::make_shared<WorkingTreeParser>()),
      cache_(std::move(cache)),
      url_(std::move(url)),
      gitDirectory_(std::move(gitDirectory)),
      diffMemo_(std::make_unique<DiffMemo>(url_, gitURL(), std::move(now))),
      writeLock_(WriteSerialisingRunner::lockFor(url_)) {
    // Every index write drops the cached snapshot before the next write can
    // start, so a check made under the lock reads the index as it is.
    auto afterWrite = [this] {
        // The runners receive this callback before workingTree_ is assigned, hence the null test.
        if (workingTree_) workingTree_->invalidateIndexCache();
    };
    const fs::path indexLock = gitURL() / "index.lock";
    commandRunner_ =
        std::make_shared<WriteSerialisingRunner>(std::move(commandRunner), writeLock_, afterWrite, indexLock);
    backgroundRunner_ =
        std::make_shared<WriteSerialisingRunner>(std::move(backgroundRunner), writeLock_, afterWrite, indexLock);
    // The readers are created after the wrapped runner is in place, so that their commands pass
    // through it too.
    refReader_ = std::make_shared<RefReader>(commandRunner_, cache_);
    workingTree_ = std::make_shared<WorkingTreeReader>(url_, gitURL() / "index", commandRunner_,
                                                       std::make_shared<WorkingTreeParser>(), cache_,
                                                       std::make_shared<GitIndexReader>(commandRunner_));
}

GitRepository::~GitRepository() = default;

AsyncStream<GitEvent> GitRepository::events() {
    return eventPublisher_->subscribe();
}

fs::path GitRepository::gitURL() const {
    return gitDirectory_ ? *gitDirectory_ : gitDirectory(url_);
}

// A .git that is a folder, or is missing, is returned as it stands. A .git file is read for its
// "gitdir:" line: in /work/app, "gitdir: ../main/.git/worktrees/app" gives
// /work/main/.git/worktrees/app. Whatever can't be read or parsed falls back to the .git path
// itself.
fs::path GitRepository::gitDirectory(const fs::path& workingTree) {
    const fs::path candidate = workingTree / ".git";
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) return candidate;

    std::string contents;
    try {
        auto read = base::WholeFile::read(candidate, base::WholeFile::Link::follow);
        if (!read) return candidate;
        contents = std::move(read->bytes);
    } catch (const fs::filesystem_error&) {
        return candidate;
    }
    if (!isValidUTF8(contents)) return candidate;

    std::string firstLine;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        // getline leaves the CR of a CR LF ending, so it goes first and a blank CR LF line counts
        // as empty. A line of spaces alone still ends the search and then trims to nothing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            firstLine = line;
            break;
        }
    }
    auto trimSpaces = [](std::string text) {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    firstLine = trimSpaces(firstLine);
    std::string prefix = firstLine.substr(0, 7);
    // tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (prefix != "gitdir:") return candidate;
    const fs::path target = trimSpaces(firstLine.substr(7));
    if (target.empty()) return candidate;
    // The ".." parts are folded in the text alone, without resolving links on disk.
    return (target.is_absolute() ? target : workingTree / target).lexically_normal();
}

// Stashes are not covered: callers that may have changed them remove that key themselves.
void GitRepository::invalidateHeadRefsAndIndex() {
    cache_->remove(CacheKey::head());
    cache_->remove(CacheKey::refs());
    workingTree_->invalidateIndexCache();
}

void GitRepository::invalidateHeadRefsCommitsAndIndex() {
    invalidateHeadRefsAndIndex();
    cache_->clear([](const CacheKey& key) { return key.is<CacheKey::Commit>(); });
}

namespace {

// "git checkout": what an unnamed workflow's failing step is called.
std::string gitCommandName(const GitCommand& command) {
    const std::vector<std::string> arguments = command.arguments();
    // "-c" takes its setting from the next argument, so both are skipped: "-c", "a.b=c",
    // "checkout" gives "git checkout".
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-c") {
            ++i;
            continue;
        }
        if (!arguments[i].starts_with("-")) return "git " + arguments[i];
    }
    return "git";
}

}  // namespace

// Commands run in order and stop at the first failure, with nothing rolled back. An empty workflow
// still clears the caches and sends its completion event.
void GitRepository::executeWorkflow(const GitWorkflow& workflow) {
    for (const GitCommand& command : workflow.commands) {
        CommandResult result = commandRunner_->run(command);
        if (result.exitCode != 0) {
            // Earlier commands may already have moved HEAD, refs or the index, so the caches go
            // before any of the throws below.
            invalidateHeadRefsAndIndex();
            // A stash pushed before the failing command stays in the list.
            cache_->remove(CacheKey::stashes());
            // A refusal over local changes names files, whose names may say
            // "conflict": it is told apart first.
            if (result.indicatesLocalChangesWouldBeOverwritten()) {
                throw GitError::localChangesWouldBeOverwritten().because(result);
            }
            if (result.indicatesConflict()) throw GitError::conflictDetected().because(result);
            throw GitError::workflowFailed(workflow.name.value_or(gitCommandName(command))).because(result);
        }
    }
    // Cleared before the event is sent, so a subscriber that reads in response does not get the
    // old entries.
    invalidateHeadRefsAndIndex();
    cache_->remove(CacheKey::stashes());
    if (workflow.onComplete) eventPublisher_->send(*workflow.onComplete);
}

}  // namespace kelvane
