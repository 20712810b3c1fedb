/*
 * Sends the run variants through serialised(), which sorts the command by its type. A command that
 * writes local state holds the repository's lock for the whole inner run; any other goes directly
 * to the inner runner. Still under the lock, a successful index write calls the callback, and a
 * failed one may get a note about the index lock file. The two commit listings bypass all this.
 * Runners exclude each other only when they were built with the same lock, which lockFor() hands
 * out by path.
 */
#include <kelvane/GitCommand/WriteSerialisingRunner.h>

#include <map>
#include <type_traits>

namespace kelvane {

namespace {

// Matches exact types, so a command that no list names counts as a read and runs without the lock.
template <class T, class... Cases> constexpr bool isOneOf = (std::is_same_v<T, Cases> || ...);

using C = GitCommand;

}  // namespace

// The registry holds only weak pointers: a lock lives as long as someone keeps the returned
// pointer, and a later call for the same path then makes a new one.
std::shared_ptr<WriteSerialisingRunner::Lock> WriteSerialisingRunner::lockFor(const std::filesystem::path& workingTree) {
    static std::mutex registryMutex;
    static std::map<std::filesystem::path, std::weak_ptr<Lock>> registry;

    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(workingTree, error);
    // Resolving symbolic links gives different spellings of one directory the same key. This
    // fallback tidies the path by its text alone, so links stay unresolved.
    if (error) key = std::filesystem::absolute(workingTree).lexically_normal();

    std::lock_guard guard(registryMutex);
    // Drops entries whose lock is gone, so the map does not grow with each repository ever opened.
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    }
    // A path not yet known gets an empty weak pointer here, so lock() yields null and a new lock
    // is made below.
    auto& slot = registry[key];
    if (auto existing = slot.lock()) return existing;
    auto lock = std::make_shared<Lock>();
    slot = lock;
    return lock;
}

bool WriteSerialisingRunner::writesIndex(const GitCommand& command) {
    // The type alone does not decide for a patch: only one applied with `cached` touches the
    // index.
    if (const auto* apply = command.as<C::ApplyPatch>()) return apply->cached;
    return std::visit(
        [](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // A new command that changes the index belongs in this list; otherwise its success
            // does not trigger afterWrite_.
            return isOneOf<T, C::Pull, C::Merge, C::Add, C::AddPaths, C::Reset, C::ResetPaths, C::Commit,
                           C::Checkout, C::CheckoutForce, C::Restore, C::StashPush, C::StashPushFile,
                           C::StashPushFiles, C::StashPop, C::StashApply, C::StashRestoreFile,
                           C::StashRestoreFiles, C::StashRestoreUntrackedFiles, C::ResetToCommit, C::CherryPick,
                           C::Revert, C::Rebase, C::AddAll, C::ResetAll, C::RestoreAll, C::ResetHardHEAD,
                           C::CherryPickSkip, C::CherryPickContinue, C::MergeContinue, C::RevertContinue,
                           C::RebaseContinue, C::RebaseSkip, C::RevertSkip, C::MergeAbort, C::CherryPickAbort,
                           C::RevertAbort, C::RebaseAbort, C::RemoveCached, C::AddIntentToAdd,
                           C::UpdateIndexEntry>;
        },
        command.value());
}

bool WriteSerialisingRunner::writesLocalState(const GitCommand& command) {
    // A patch without `cached` is no index write but still needs the lock.
    if (writesIndex(command) || command.is<C::ApplyPatch>()) return true;
    return std::visit(
        [](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // These take the lock, but neither call afterWrite_ nor get the lock file note.
            return isOneOf<T, C::AddRemote, C::DeleteBranch, C::RestoreBranch, C::StashDrop, C::CreateTag, C::DeleteTag, C::MoveTag>;
        },
        command.value());
}

WriteSerialisingRunner::WriteSerialisingRunner(std::shared_ptr<GitCommandable> inner, std::shared_ptr<Lock> lock,
                                               std::function<void()> afterWrite, std::filesystem::path indexLock)
    : inner_(std::move(inner)), lock_(std::move(lock)), afterWrite_(std::move(afterWrite)),
      indexLock_(std::move(indexLock)) {}

CommandResult WriteSerialisingRunner::run(const GitCommand& command, const base::CancellationToken& token) {
    // The empty sink makes runStreamingOutput() choose the inner run().
    return runStreamingOutput(command, token, nullptr);
}

CommandResult WriteSerialisingRunner::runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                                         const OutputSink& onOutput) {
    return serialised(command, [&] {
        return onOutput ? inner_->runStreamingOutput(command, token, onOutput) : inner_->run(command, token);
    });
}

CommandResult WriteSerialisingRunner::runKeepingOutput(const GitCommand& command, const base::CancellationToken& token,
                                                       const KeptOutputSink& onOutput) {
    return serialised(command, [&] { return inner_->runKeepingOutput(command, token, onOutput); });
}

CommandResult WriteSerialisingRunner::runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                                       OutputRoom& into) {
    return serialised(command, [&] { return inner_->runFillingOutput(command, token, into); });
}

void WriteSerialisingRunner::nameHeldIndexLock(CommandResult& result) const {
    // Most commands say so themselves; a stash (also the one a merge makes
    // first) fails on the lock without a word.
    if (indexLock_.empty() || result.outputContainsAny({"index.lock"})) return;
    std::error_code error;
    // Looks at the link itself, so a dangling link counts as present. If the status can't be read,
    // exists() is false and the result stays unchanged.
    if (!std::filesystem::exists(std::filesystem::symlink_status(indexLock_, error))) return;
    std::string words = "Another git process holds the index: '" + indexLock_.string() +
                        "' exists. Make sure no other git is running in this repository, then try again; if none "
                        "is, one that crashed left the file behind: remove it to continue.";
    // Keeps the note on a line of its own after git's message.
    if (!result.standardError.empty() && result.standardError.back() != '\n') result.standardError.push_back('\n');
    result.standardError += words;
}

CommandResult WriteSerialisingRunner::serialised(const GitCommand& command,
                                                 const std::function<CommandResult()>& runInner) {
    if (!writesLocalState(command)) return runInner();
    // Held until return, so the callback and the lock file check finish before the next local
    // write starts. The mutex is recursive: a thread already holding lock() can run a write here
    // without blocking itself.
    std::lock_guard guard(*lock_);
    CommandResult result = runInner();
    // A failed write leaves the index as it was (git commits its lock file
    // only on success); the operations that change it while failing, such as
    // a merge stopped on conflicts, drop the cached listing themselves.
    if (result.succeeded() && afterWrite_ && writesIndex(command)) afterWrite_();
    if (!result.succeeded() && writesIndex(command)) nameHeldIndexLock(result);
    return result;
}

AsyncStream<Commit> WriteSerialisingRunner::streamCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    return inner_->streamCommits(limit, std::move(additionalRefs));
}

std::vector<Commit> WriteSerialisingRunner::allCommits(std::int64_t limit, std::vector<std::string> additionalRefs) {
    return inner_->allCommits(limit, std::move(additionalRefs));
}

}  // namespace kelvane
