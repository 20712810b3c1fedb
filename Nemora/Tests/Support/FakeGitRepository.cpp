/*
 * Stands in for a git repository in tests: each git operation hands a protocol method pointer, its
 * name and its arguments to call(), and nothing here runs git itself. The describe() overloads
 * give arguments a short text form, and calls() and callLog() read back what was logged. A held
 * call parks in enter() until its hold is released or abandoned, while waitUntil() lets a test
 * wait for a condition without starving the GUI event loop. mutex_ guards the log, the list of
 * holds, the closing flag and the count of running calls; each hold has a mutex of its own.
 * Destruction first ends the holds, then waits for the running calls to leave.
 */
#include "Support/FakeGitRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace nemora::testing {

// Joins the arguments in order with ", " between them. The operation checkoutBranch with the
// arguments "topic" and "true" reads "checkoutBranch(topic, true)"; without arguments the brackets
// stay, as in "getBranches()". Tests that compare log text depend on this exact form.
std::string FakeGitRepository::Call::text() const {
    std::string result = operation + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) result += ", ";
        result += arguments[i];
    }
    return result + ")";
}

// The publisher is made together with the fake, so sendEvent() and eventStreamCount() can use it
// without a null check.
FakeGitRepository::FakeGitRepository(std::filesystem::path url)
    : url_(std::move(url)), publisher_(kelvane::GitEventPublisher::create()) {}

// Blocks until no call is running, with no time limit. A call that never returns therefore hangs
// the test here, but no call can go on using members that are already destroyed.
FakeGitRepository::~FakeGitRepository() {
    std::vector<std::shared_ptr<HoldState>> holds;
    {
        // The flag is set and the holds are collected under one lock. A hold added under mutex_ is
        // therefore either in the list already or comes after closing_ is set.
        std::lock_guard lock(mutex_);
        closing_ = true;
        for (const auto& weak : holds_) {
            // Expired entries are holds that nobody owns any more, and they are skipped. The
            // strong copy keeps each remaining state alive until abandon() has finished notifying
            // on it.
            if (auto hold = weak.lock()) holds.push_back(std::move(hold));
        }
    }
    // Runs after mutex_ is released, so this thread never holds mutex_ and a hold's mutex
    // together. It must also come before the wait below: a call parked in enter() stays counted as
    // running until its hold ends.
    for (const auto& hold : holds) abandon(*hold);
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so with no running calls this returns at once.
    // While it sleeps the lock is given up, which lets the InFlight destructors lower the count.
    changed_.wait(lock, [this] { return inFlight_ == 0; });
}

// Counts one running call for as long as this object lives, including when the call ends with an
// exception. It takes mutex_ itself, so it must be created and destroyed by code that is not
// already holding that lock.
FakeGitRepository::InFlight::InFlight(FakeGitRepository& fake) : fake_(fake) {
    std::lock_guard lock(fake_.mutex_);
    ++fake_.inFlight_;
}

FakeGitRepository::InFlight::~InFlight() {
    // Notified under the lock: once it is released the destructor may run.
    std::lock_guard lock(fake_.mutex_);
    // Each finished call notifies, not only the last one; the destructor tests for zero again on
    // every wake-up.
    --fake_.inFlight_;
    fake_.changed_.notify_all();
}

// Goes straight to the publisher and leaves the call log alone, so events a test sends do not show
// up among the calls.
void FakeGitRepository::sendEvent(const kelvane::GitEvent& event) { publisher_->send(event); }

// Lets a test check that a listener has registered before it sends an event.
std::size_t FakeGitRepository::eventStreamCount() const { return publisher_->registrationCount(); }

// Returns a copy made under the lock, so a test can walk the result while other threads still log
// calls. Calls logged later do not appear in it.
std::vector<FakeGitRepository::Call> FakeGitRepository::calls() const {
    std::lock_guard lock(mutex_);
    std::vector<Call> result;
    result.reserve(log_.size());
    for (const auto& entry : log_) result.push_back(entry.call);
    return result;
}

std::vector<std::string> FakeGitRepository::callLog() const {
    std::vector<std::string> result;
    // The lock is held only inside calls(); the texts are built afterwards from the copy, which
    // the loop keeps alive until it ends.
    for (const auto& call : calls()) result.push_back(call.text());
    return result;
}

// Empties the log only. Holds and the count of running calls stay as they are, so a test can drop
// the calls of its setup and go on.
void FakeGitRepository::clearCalls() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// Returns true once the condition holds and false when the time runs out. The condition is
// evaluated with the mutex locked, so it may read the guarded state directly but must not lock the
// same mutex again. Whoever changes that state should notify `changed`, or the waiter off the GUI
// thread may notice only at the timeout.
bool FakeGitRepository::waitUntil(std::mutex& mutex, std::condition_variable& changed,
                                  const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto* application = QCoreApplication::instance();
    // Without an application, or on another thread, there is no GUI queue to serve from here, so
    // one plain timed wait is enough.
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        std::unique_lock lock(mutex);
        // At the timeout the condition is tested a last time, and that value is the result.
        return changed.wait_for(lock, timeout, condition);
    }
    // On the GUI thread the awaited call may first need queued work to run.
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        // Events run before the lock is taken, because a handler may itself need the mutex. The
        // lock below lives for one pass of the loop and is released before events run again.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock lock(mutex);
        // An already true condition returns without any delay. Otherwise the short sleep keeps the
        // loop from spinning and still gets back to the event queue every few milliseconds.
        if (changed.wait_for(lock, std::chrono::milliseconds(2), condition)) return true;
        // Tested after the condition, so even a zero timeout gets one full try. With a timeout of
        // 50 the wait gives up on the first failed pass that ends at 51 ms or later; a slow event
        // handler can stretch that further, since it is not interrupted.
        if (elapsed.elapsed() > timeout.count()) return false;
    }
}

// Ends a hold that the test has not released. The caller must keep the state alive until this
// returns, because the notification comes after the lock is gone.
void FakeGitRepository::abandon(HoldState& state) {
    {
        std::lock_guard lock(state.mutex);
        // A hold that was already released keeps its outcome: it is not marked abandoned
        // afterwards, and a second abandon() does nothing.
        if (state.released) return;
        state.abandoned = true;
        // Set along with `abandoned` because enter() waits on `released` alone; without it a
        // parked call would sleep on.
        state.released = true;
    }
    state.changed.notify_all();
}

// Parks the calling thread until the hold is released. The result tells whether the call got in at
// all: false means the hold was abandoned before the call arrived. A call whose hold is abandoned
// while it waits still gets true, and `abandoned` tells the two endings apart.
bool FakeGitRepository::enter(HoldState& state) {
    std::unique_lock lock(state.mutex);
    if (state.abandoned) return false;
    // Announced before sleeping, so a test waiting on the same condition variable can learn that
    // the call has arrived. It can read the flag once the wait below gives up the mutex.
    state.entered = true;
    state.changed.notify_all();
    // If the hold was released before the call arrived, this passes straight through, with
    // `entered` still set.
    state.changed.wait(lock, [&state] { return state.released; });
    return true;
}

// The text is taken as it is, without quotes, so an argument containing ", " looks like two
// arguments in the log text.
std::string FakeGitRepository::describe(const std::string& text) { return text; }

// A missing value and the text "none" read the same; an empty string stays empty.
std::string FakeGitRepository::describe(const std::optional<std::string>& text) { return text ? *text : "none"; }

// A bare string literal would pick this overload, since a pointer converts to bool before it
// converts to std::string. Pass a std::string when text is meant.
std::string FakeGitRepository::describe(bool flag) { return flag ? "true" : "false"; }

std::string FakeGitRepository::describe(std::int64_t number) { return std::to_string(number); }

std::string FakeGitRepository::describe(const std::optional<std::int64_t>& number) {
    return number ? std::to_string(*number) : "none";
}

// Two texts give "[a, b]" and an empty list gives "[]", so a list stays distinct from the same
// texts passed one by one.
std::string FakeGitRepository::describe(const std::vector<std::string>& texts) {
    std::string result = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) result += ", ";
        result += texts[i];
    }
    return result + "]";
}

// The path is not normalised, so an expected text must spell it just as the caller passed it.
std::string FakeGitRepository::describe(const std::filesystem::path& path) { return path.string(); }

// Only the header stands for the hunk: two hunks with equal headers but different lines read the
// same. "@@ -1,2 +1,3 @@ " becomes "@@ -1,2 +1,3 @@", and a header of nothing but spaces becomes
// empty.
std::string FakeGitRepository::describe(const kelvane::DiffHunk& hunk) {
    // The header keeps a trailing space after "@@".
    std::string header = hunk.header;
    while (!header.empty() && header.back() == ' ') header.pop_back();
    return header;
}

// Only the path shows, so two states of the same file cannot be told apart by this text.
std::string FakeGitRepository::describe(const kelvane::WorkingTreeFile& file) { return file.path(); }

// An intent-to-add entry hides its mode and object id. For other entries the mode's raw value is
// written in decimal, not in the octal git prints: a raw value of octal 100644 reads 33188,
// followed by a space and the object id.
std::string FakeGitRepository::describe(const kelvane::StagedEntry& entry) {
    return entry.intentToAdd ? "intent to add" : std::to_string(kelvane::rawValue(entry.mode)) + " " + entry.objectId;
}

// A head at commit abc on branch main reads "abc main"; without a branch it is just "abc", with no
// trailing space.
std::string FakeGitRepository::describe(const kelvane::NestedRepositoryHead& head) {
    return head.commit + (head.branch ? " " + *head.branch : std::string());
}

// The switch has no default, so a compiler can warn when a mode is added without a word here. The
// return after it covers a value outside the enumeration.
std::string FakeGitRepository::describe(kelvane::ResetMode mode) {
    switch (mode) {
    case kelvane::ResetMode::soft: return "soft";
    case kelvane::ResetMode::mixed: return "mixed";
    case kelvane::ResetMode::hard: return "hard";
    }
    return "unknown";
}

// Shows the commands' case names in order but not their arguments. A workflow without a name and
// with commands a and b reads "unnamed [a, b]".
std::string FakeGitRepository::describe(const kelvane::GitWorkflow& workflow) {
    std::vector<std::string> commands;
    for (const auto& command : workflow.commands) commands.emplace_back(command.caseName());
    return workflow.name.value_or("unnamed") + " " + describe(commands);
}


// The operations are defined here, not in the header: each one instantiates the
// whole scripting machinery, which every test including the header paid for.
#define NEMORA_FAKE_OPERATION(name) &kelvane::GitRepositoryProtocol::name, #name
// The macro supplies two arguments, the protocol's method pointer and the same name as text, so
// the two cannot drift apart. The operation's own arguments follow in declared order, which is the
// order a log text shows them in.
void FakeGitRepository::executeWorkflow(const kelvane::GitWorkflow& workflow) { call(NEMORA_FAKE_OPERATION(executeWorkflow), workflow); }
kelvane::Branches FakeGitRepository::getBranches() { return call(NEMORA_FAKE_OPERATION(getBranches)); }
std::optional<kelvane::Upstream> FakeGitRepository::getUpstream(const std::optional<std::string>& branch) { return call(NEMORA_FAKE_OPERATION(getUpstream), branch); }
kelvane::AheadBehind FakeGitRepository::getAheadBehind(const std::string& local, const std::string& upstream) { return call(NEMORA_FAKE_OPERATION(getAheadBehind), local, upstream); }
std::unordered_map<std::string, kelvane::BranchSyncState> FakeGitRepository::getBranchSyncState() { return call(NEMORA_FAKE_OPERATION(getBranchSyncState)); }
// The cancellation token is handed on like the other arguments, so call() receives it too; the
// same goes for fetch, pull and getRemoteTagNames.
void FakeGitRepository::push(const std::optional<std::string>& remote, const std::optional<std::string>& branch, bool setUpstream, bool force, const ::base::CancellationToken& token) { call(NEMORA_FAKE_OPERATION(push), remote, branch, setUpstream, force, token); }
void FakeGitRepository::checkoutBranch(const std::string& name, bool createNew) { call(NEMORA_FAKE_OPERATION(checkoutBranch), name, createNew); }
void FakeGitRepository::deleteBranch(const std::string& name, bool force) { call(NEMORA_FAKE_OPERATION(deleteBranch), name, force); }
void FakeGitRepository::deleteRemoteBranch(const std::string& name, const std::optional<std::string>& expectedCommit) { call(NEMORA_FAKE_OPERATION(deleteRemoteBranch), name, expectedCommit); }
void FakeGitRepository::cherryPick(const std::string& commitHash) { call(NEMORA_FAKE_OPERATION(cherryPick), commitHash); }
std::optional<kelvane::Commit> FakeGitRepository::getCommit(const std::string& revision) { return call(NEMORA_FAKE_OPERATION(getCommit), revision); }
std::vector<kelvane::Commit> FakeGitRepository::getAllCommits(std::int64_t limit, const std::vector<std::string>& additionalRefs) { return call(NEMORA_FAKE_OPERATION(getAllCommits), limit, additionalRefs); }
std::optional<std::string> FakeGitRepository::getHEAD() { return call(NEMORA_FAKE_OPERATION(getHEAD)); }
std::optional<std::string> FakeGitRepository::getHEADBranch() { return call(NEMORA_FAKE_OPERATION(getHEADBranch)); }
kelvane::CommittedFiles FakeGitRepository::getCommittedFiles(const std::string& commitId) { return call(NEMORA_FAKE_OPERATION(getCommittedFiles), commitId); }
kelvane::CommittedFiles FakeGitRepository::getStashedFiles(const std::string& stashRef) { return call(NEMORA_FAKE_OPERATION(getStashedFiles), stashRef); }
void FakeGitRepository::commit(const std::string& message) { call(NEMORA_FAKE_OPERATION(commit), message); }
std::unordered_set<std::string> FakeGitRepository::getConflictedFiles() { return call(NEMORA_FAKE_OPERATION(getConflictedFiles)); }
std::vector<std::string> FakeGitRepository::resolvedFiles() { return call(NEMORA_FAKE_OPERATION(resolvedFiles)); }
std::optional<kelvane::ConflictOperation> FakeGitRepository::conflictOperation() { return call(NEMORA_FAKE_OPERATION(conflictOperation)); }
std::optional<std::string> FakeGitRepository::theirsCommitHash() { return call(NEMORA_FAKE_OPERATION(theirsCommitHash)); }
std::optional<std::string> FakeGitRepository::theirsBranchName() { return call(NEMORA_FAKE_OPERATION(theirsBranchName)); }
std::optional<std::string> FakeGitRepository::rebaseHeadName() { return call(NEMORA_FAKE_OPERATION(rebaseHeadName)); }
std::optional<std::string> FakeGitRepository::rebaseOnto() { return call(NEMORA_FAKE_OPERATION(rebaseOnto)); }
std::optional<std::string> FakeGitRepository::rebaseOriginalHead() { return call(NEMORA_FAKE_OPERATION(rebaseOriginalHead)); }
void FakeGitRepository::abortOperation() { call(NEMORA_FAKE_OPERATION(abortOperation)); }
void FakeGitRepository::continueOperation() { call(NEMORA_FAKE_OPERATION(continueOperation)); }
void FakeGitRepository::skipOperation() { call(NEMORA_FAKE_OPERATION(skipOperation)); }
std::vector<kelvane::DiffHunk> FakeGitRepository::getFileDiff(const std::string& commitId, const std::string& path, const std::optional<std::string>& previousPath) { return call(NEMORA_FAKE_OPERATION(getFileDiff), commitId, path, previousPath); }
std::optional<kelvane::FileModeChange> FakeGitRepository::getModeChange(const std::string& path, const std::optional<std::string>& previousPath, const std::optional<std::string>& commitId, bool staged) { return call(NEMORA_FAKE_OPERATION(getModeChange), path, previousPath, commitId, staged); }
std::vector<kelvane::DiffHunk> FakeGitRepository::getUnstagedDiff(const kelvane::WorkingTreeFile& file) { return call(NEMORA_FAKE_OPERATION(getUnstagedDiff), file); }
std::vector<kelvane::DiffHunk> FakeGitRepository::getStagedDiff(const kelvane::WorkingTreeFile& file) { return call(NEMORA_FAKE_OPERATION(getStagedDiff), file); }
std::string FakeGitRepository::getRawStagedDiff() { return call(NEMORA_FAKE_OPERATION(getRawStagedDiff)); }
kelvane::LineStats FakeGitRepository::getLineStats(const std::optional<std::string>& commitId) { return call(NEMORA_FAKE_OPERATION(getLineStats), commitId); }
std::string FakeGitRepository::getFileContent(const std::string& path, const std::string& ref) { return call(NEMORA_FAKE_OPERATION(getFileContent), path, ref); }
std::optional<std::string> FakeGitRepository::readIndexStage(const std::string& path, std::int64_t stage) { return call(NEMORA_FAKE_OPERATION(readIndexStage), path, stage); }
// Has a name of its own, so a request for the working tree form is not mixed up with a plain
// readIndexStage.
std::optional<std::string> FakeGitRepository::readIndexStageForWorkingTree(const std::string& path, std::int64_t stage) { return call(NEMORA_FAKE_OPERATION(readIndexStageForWorkingTree), path, stage); }
std::optional<kelvane::FileMode> FakeGitRepository::readIndexStageMode(const std::string& path, std::int64_t stage) { return call(NEMORA_FAKE_OPERATION(readIndexStageMode), path, stage); }
std::optional<std::string> FakeGitRepository::readBlob(const std::string& commitId, const std::string& path) { return call(NEMORA_FAKE_OPERATION(readBlob), commitId, path); }
void FakeGitRepository::discardFile(const std::string& path) { call(NEMORA_FAKE_OPERATION(discardFile), path); }
void FakeGitRepository::discardAllFiles() { call(NEMORA_FAKE_OPERATION(discardAllFiles)); }
// The text forms here are the hunk's header and the file's path, for example "discardHunk(@@ -1,2
// +1,3 @@, a.txt)".
void FakeGitRepository::discardHunk(const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) { call(NEMORA_FAKE_OPERATION(discardHunk), hunk, file); }
void FakeGitRepository::discardUnstagedChanges() { call(NEMORA_FAKE_OPERATION(discardUnstagedChanges)); }
void FakeGitRepository::discardStagedFile(const std::string& path) { call(NEMORA_FAKE_OPERATION(discardStagedFile), path); }
std::vector<std::string> FakeGitRepository::workingFileObjectIds(const std::vector<std::string>& paths, bool keep) { return call(NEMORA_FAKE_OPERATION(workingFileObjectIds), paths, keep); }
void FakeGitRepository::writeBlobToWorkingFile(const std::string& objectId, const std::string& path, std::uint32_t mode) { call(NEMORA_FAKE_OPERATION(writeBlobToWorkingFile), objectId, path, mode); }
std::optional<kelvane::StagedEntry> FakeGitRepository::stagedEntry(const std::string& path) { return call(NEMORA_FAKE_OPERATION(stagedEntry), path); }
void FakeGitRepository::putStagedEntry(const std::string& path, const kelvane::StagedEntry& entry) { call(NEMORA_FAKE_OPERATION(putStagedEntry), path, entry); }
kelvane::NestedRepositoryHead FakeGitRepository::nestedRepositoryHead(const std::string& path) { return call(NEMORA_FAKE_OPERATION(nestedRepositoryHead), path); }
void FakeGitRepository::checkoutNestedRepository(const std::string& path, const kelvane::NestedRepositoryHead& head) { call(NEMORA_FAKE_OPERATION(checkoutNestedRepository), path, head); }
std::optional<std::string> FakeGitRepository::mergeBase(const std::string& first, const std::string& second) { return call(NEMORA_FAKE_OPERATION(mergeBase), first, second); }
std::vector<kelvane::Commit> FakeGitRepository::fileHistory(const std::string& path, const std::string& range, std::int64_t limit) { return call(NEMORA_FAKE_OPERATION(fileHistory), path, range, limit); }
std::vector<kelvane::RangeDiffEntry> FakeGitRepository::rangeDiff(const std::string& base, const std::string& oldTip, const std::string& newTip, std::optional<std::int64_t> creationFactor, bool includePatches) { return call(NEMORA_FAKE_OPERATION(rangeDiff), base, oldTip, newTip, creationFactor, includePatches); }
void FakeGitRepository::ignore(const std::string& pattern) { call(NEMORA_FAKE_OPERATION(ignore), pattern); }
void FakeGitRepository::merge(const std::string& branch, bool noFastForward) { call(NEMORA_FAKE_OPERATION(merge), branch, noFastForward); }
void FakeGitRepository::rebase(const std::optional<std::string>& branch, const std::string& onto) { call(NEMORA_FAKE_OPERATION(rebase), branch, onto); }
kelvane::RefsByCommit FakeGitRepository::getRefs() { return call(NEMORA_FAKE_OPERATION(getRefs)); }
std::unordered_set<std::string> FakeGitRepository::getRemoteTagNames(const std::string& remote, const ::base::CancellationToken& token) { return call(NEMORA_FAKE_OPERATION(getRemoteTagNames), remote, token); }
std::optional<std::string> FakeGitRepository::getTagObject(const std::string& name) { return call(NEMORA_FAKE_OPERATION(getTagObject), name); }
std::optional<std::string> FakeGitRepository::resolveCommit(const std::string& revision) { return call(NEMORA_FAKE_OPERATION(resolveCommit), revision); }
void FakeGitRepository::dropCachedRefs() { call(NEMORA_FAKE_OPERATION(dropCachedRefs)); }
void FakeGitRepository::fetch(const std::optional<std::string>& remote, bool prune, const ::base::CancellationToken& token) { call(NEMORA_FAKE_OPERATION(fetch), remote, prune, token); }
void FakeGitRepository::pull(const std::optional<std::string>& remote, const std::optional<std::string>& branch, const ::base::CancellationToken& token) { call(NEMORA_FAKE_OPERATION(pull), remote, branch, token); }
void FakeGitRepository::addRemote(const std::string& name, const std::string& url, const std::filesystem::path& folder) { call(NEMORA_FAKE_OPERATION(addRemote), name, url, folder); }
// The mode's text form is its word, as in "reset(abc, mixed)". resetKeepingChanges is a separate
// operation and carries no mode.
void FakeGitRepository::reset(const std::string& target, kelvane::ResetMode mode) { call(NEMORA_FAKE_OPERATION(reset), target, mode); }
void FakeGitRepository::resetKeepingChanges(const std::string& target) { call(NEMORA_FAKE_OPERATION(resetKeepingChanges), target); }
void FakeGitRepository::revertCommit(const std::string& commitHash) { call(NEMORA_FAKE_OPERATION(revertCommit), commitHash); }
void FakeGitRepository::revertHunk(const kelvane::DiffHunk& hunk, const std::string& path) { call(NEMORA_FAKE_OPERATION(revertHunk), hunk, path); }
void FakeGitRepository::stageFile(const std::string& path) { call(NEMORA_FAKE_OPERATION(stageFile), path); }
void FakeGitRepository::setStagedExecutable(const std::string& path, bool executable) { call(NEMORA_FAKE_OPERATION(setStagedExecutable), path, executable); }
// A list of one path is still this operation, so it reads "stageFiles([a.txt])" and not
// "stageFile(a.txt)". The unstage and stash pairs differ in the same way.
void FakeGitRepository::stageFiles(const std::vector<std::string>& paths) { call(NEMORA_FAKE_OPERATION(stageFiles), paths); }
void FakeGitRepository::stageAllFiles() { call(NEMORA_FAKE_OPERATION(stageAllFiles)); }
void FakeGitRepository::unstageFile(const std::string& path) { call(NEMORA_FAKE_OPERATION(unstageFile), path); }
void FakeGitRepository::unstageFiles(const std::vector<std::string>& paths) { call(NEMORA_FAKE_OPERATION(unstageFiles), paths); }
void FakeGitRepository::unstageAllFiles() { call(NEMORA_FAKE_OPERATION(unstageAllFiles)); }
void FakeGitRepository::stageHunk(const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) { call(NEMORA_FAKE_OPERATION(stageHunk), hunk, file); }
void FakeGitRepository::unstageHunk(const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) { call(NEMORA_FAKE_OPERATION(unstageHunk), hunk, file); }
// A missing line number has the text form "none": index 3 with no old number and new number 12
// gives "3, none, 12", then the hunk's header and the file's path.
void FakeGitRepository::stageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum, const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) { call(NEMORA_FAKE_OPERATION(stageLine), lineIndex, oldNum, newNum, hunk, file); }
void FakeGitRepository::unstageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum, const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) { call(NEMORA_FAKE_OPERATION(unstageLine), lineIndex, oldNum, newNum, hunk, file); }
std::vector<kelvane::Stash> FakeGitRepository::getStashes() { return call(NEMORA_FAKE_OPERATION(getStashes)); }
std::optional<std::string> FakeGitRepository::stashPush(const std::optional<std::string>& message) { return call(NEMORA_FAKE_OPERATION(stashPush), message); }
void FakeGitRepository::stashPop(const std::string& stash) { call(NEMORA_FAKE_OPERATION(stashPop), stash); }
void FakeGitRepository::stashApply(const std::string& stash) { call(NEMORA_FAKE_OPERATION(stashApply), stash); }
void FakeGitRepository::stashDrop(const std::string& stash) { call(NEMORA_FAKE_OPERATION(stashDrop), stash); }
std::optional<std::string> FakeGitRepository::stashFile(const std::string& path, const std::optional<std::string>& message) { return call(NEMORA_FAKE_OPERATION(stashFile), path, message); }
std::optional<std::string> FakeGitRepository::stashFiles(const std::vector<std::string>& paths, const std::optional<std::string>& message) { return call(NEMORA_FAKE_OPERATION(stashFiles), paths, message); }
void FakeGitRepository::stashRestoreFile(const std::string& stash, const std::string& path) { call(NEMORA_FAKE_OPERATION(stashRestoreFile), stash, path); }
void FakeGitRepository::stashRestoreFiles(const std::string& stash, const std::vector<std::string>& paths) { call(NEMORA_FAKE_OPERATION(stashRestoreFiles), stash, paths); }
void FakeGitRepository::createTag(const std::string& name, const std::string& ref, const std::optional<std::string>& message) { call(NEMORA_FAKE_OPERATION(createTag), name, ref, message); }
void FakeGitRepository::deleteTag(const std::string& name) { call(NEMORA_FAKE_OPERATION(deleteTag), name); }
void FakeGitRepository::deleteRemoteTag(const std::string& name, const std::string& remote) { call(NEMORA_FAKE_OPERATION(deleteRemoteTag), name, remote); }
// Passes pushTagOperation where the others use the macro's pointer, so the name text is written by
// hand and has to be kept in step with the method.
void FakeGitRepository::pushTag(const std::string& name, const std::string& remote, bool force) { call(pushTagOperation, "pushTag", name, remote, force); }
void FakeGitRepository::moveTag(const std::string& name, const std::string& target) { call(NEMORA_FAKE_OPERATION(moveTag), name, target); }
void FakeGitRepository::restoreTag(const std::string& name, const std::string& objectId) { call(NEMORA_FAKE_OPERATION(restoreTag), name, objectId); }
// An operation added later must stand above the #undef that follows, or the macro is no longer
// there for it.
kelvane::WorkingTreeStatus FakeGitRepository::getWorkingTreeStatus() { return call(NEMORA_FAKE_OPERATION(getWorkingTreeStatus)); }
#undef NEMORA_FAKE_OPERATION

}  // namespace nemora::testing
