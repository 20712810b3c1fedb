#pragma once

// A scripted engine for manager and view-model tests. Operations are named by
// their protocol member; unscripted reads return empty values, unscripted
// writes succeed, and every call is logged with its arguments as text.
//
//   auto fake = std::make_shared<FakeGitRepository>();
//   fake->on(&GitRepositoryProtocol::getHEAD).returns("abc");                  // every call
//   fake->on(&GitRepositoryProtocol::getStashes).returnsOnce({}).returnsOnce({stash});  // next calls, in order
//   fake->on(&GitRepositoryProtocol::stageFile).throws(GitError::stageFailed("a.txt"));
//   fake->on(&GitRepositoryProtocol::getFileContent).answers([](const std::string& path, const std::string& ref) {...});
//   fake->on(&GitRepositoryProtocol::commit).sends(GitEvent::Committed{"abc"});  // after each success
//   auto load = fake->hold(&GitRepositoryProtocol::getWorkingTreeStatus);     // the next call waits "in git"
//   load.waitUntilEntered(); ...; load.release();              // or release(value), releaseWithError(error)
//   fake->sendEvent(GitEvent::FileStaged{"a.txt"});
//   fake->callCount(&GitRepositoryProtocol::stageFile), fake->callLog() == {"stageFile(a.txt)"}
//
// A new engine operation is a declaration in the list below, its one-line
// definition in FakeGitRepository.cpp (and a describe() overload if it takes
// a new argument type).

#include <base/CancellationError.h>
#include <kelvane/GitRepository/GitEventPublisher.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

namespace nemora::testing {

class FakeGitRepository final : public kelvane::GitRepositoryProtocol {
    struct HoldState;
    struct ScriptStateBase;
    template <typename R, typename... Args>
    struct ScriptState;

    template <typename R>
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

public:
    // One recorded call: the operation's name and its arguments as text.
    struct Call {
        std::string operation;
        std::vector<std::string> arguments;

        // "stageFile(a.txt)", "push(origin, none, true, false)".
        std::string text() const;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // Says what one operation does; every method applies to later calls.
    template <typename R, typename... Args>
    class Script {
    public:
        // The standing answer: a value, a function of the arguments, or an error.
        Script& returns(Value<R> value)
            requires(!std::is_void_v<R>)
        {
            return standing([value](const Args&...) { return value; });
        }
        template <typename Answer>
        Script& answers(Answer answer) {
            return standing(std::function<R(const Args&...)>(std::move(answer)));
        }
        template <typename Error>
        Script& throws(Error error) {
            return standing(asExceptionPointer(std::move(error)));
        }

        // One answer for the next call; queued answers are used in order
        // before the standing one.
        Script& returnsOnce(Value<R> value)
            requires(!std::is_void_v<R>)
        {
            return once([value](const Args&...) { return value; });
        }
        template <typename Error>
        Script& throwsOnce(Error error) {
            return once(asExceptionPointer(std::move(error)));
        }

        // An event published after every successful call, as the engine does.
        Script& sends(kelvane::GitEvent event) {
            std::lock_guard lock(fake_->mutex_);
            state_->event = std::move(event);
            return *this;
        }

    private:
        friend class FakeGitRepository;
        using State = ScriptState<R, Args...>;
        using Outcome = typename State::Outcome;

        Script(FakeGitRepository* fake, State* state) : fake_(fake), state_(state) {}

        Script& standing(Outcome outcome) {
            std::lock_guard lock(fake_->mutex_);
            state_->standing = std::move(outcome);
            return *this;
        }
        Script& once(Outcome outcome) {
            std::lock_guard lock(fake_->mutex_);
            state_->queue.push_back(std::move(outcome));
            return *this;
        }

        FakeGitRepository* fake_;
        State* state_;
    };

    // One call kept "in git" until the test releases it. Releasing before the
    // call arrives lets it pass straight through. Dropping the handle (or the
    // fake) before the call arrives cancels the hold; after it arrived, the
    // call ends with ::base::CancellationError, so no worker stays blocked.
    template <typename R>
    class HeldCall {
    public:
        HeldCall(HeldCall&& other) noexcept : state_(std::move(other.state_)) {}
        HeldCall& operator=(HeldCall&& other) noexcept {
            if (this != &other) {
                if (state_) abandon(*state_);
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~HeldCall() {
            if (state_) abandon(*state_);
        }

        // Waits until the call is blocked in the fake; on the GUI thread the
        // event loop keeps running meanwhile.
        bool waitUntilEntered(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
            return waitUntil(state_->mutex, state_->changed, [this] { return state_->entered; }, timeout);
        }
        bool hasEntered() const {
            std::lock_guard lock(state_->mutex);
            return state_->entered;
        }

        // Lets the call end with the answer it was scripted with when it arrived.
        void release() { finish({}); }
        void release(Value<R> value)
            requires(!std::is_void_v<R>)
        {
            finish([value] { return std::any(value); });
        }
        template <typename Error>
        void releaseWithError(Error error) {
            finish(asExceptionPointer(std::move(error)));
        }

    private:
        friend class FakeGitRepository;
        explicit HeldCall(std::shared_ptr<HoldState> state) : state_(std::move(state)) {}

        void finish(std::variant<std::function<std::any()>, std::exception_ptr> replacement) {
            {
                std::lock_guard lock(state_->mutex);
                if (state_->released) return;
                state_->released = true;
                state_->replacement = std::move(replacement);
            }
            state_->changed.notify_all();
        }

        std::shared_ptr<HoldState> state_;
    };

    explicit FakeGitRepository(std::filesystem::path url = "/tmp/fake-repository");
    // Ends every held call and waits for calls still inside the fake.
    ~FakeGitRepository() override;
    FakeGitRepository(const FakeGitRepository&) = delete;
    FakeGitRepository& operator=(const FakeGitRepository&) = delete;

    // `operation` is a member of the protocol, e.g. &GitRepositoryProtocol::getHEAD.
    // The two-name pushTag is `pushTagOperation`.
    template <typename Base, typename R, typename... Params>
    Script<R, std::decay_t<Params>...> on(R (Base::*operation)(Params...)) {
        checkOperation<Base>();
        std::lock_guard lock(mutex_);
        return Script<R, std::decay_t<Params>...>(this, &scriptFor<R, std::decay_t<Params>...>(operation));
    }

    // Holds the next call of `operation` that no earlier hold has taken; N
    // holds in a row take the next N calls, in arrival order.
    template <typename Base, typename R, typename... Params>
    [[nodiscard]] HeldCall<R> hold(R (Base::*operation)(Params...)) {
        checkOperation<Base>();
        auto state = std::make_shared<HoldState>();
        std::lock_guard lock(mutex_);
        scriptFor<R, std::decay_t<Params>...>(operation).holds.push_back(state);
        holds_.push_back(state);
        return HeldCall<R>(state);
    }

    static constexpr auto pushTagOperation =
        static_cast<void (kelvane::TagWritable::*)(const std::string&, const std::string&, bool)>(
            &kelvane::TagWritable::pushTag);

    // Delivered to every stream events() returned, on the calling thread.
    void sendEvent(const kelvane::GitEvent& event);
    // How many event streams are open.
    std::size_t eventStreamCount() const;

    // The call log, in arrival order. Calls are recorded as they arrive, held or not.
    std::vector<Call> calls() const;
    std::vector<std::string> callLog() const;
    template <typename Base, typename R, typename... Params>
    std::vector<Call> calls(R (Base::*operation)(Params...)) const {
        checkOperation<Base>();
        const OperationKey key(operation);
        std::lock_guard lock(mutex_);
        std::vector<Call> matching;
        for (const auto& entry : log_) {
            if (entry.key == key) matching.push_back(entry.call);
        }
        return matching;
    }
    template <typename Base, typename R, typename... Params>
    std::size_t callCount(R (Base::*operation)(Params...)) const {
        return calls(operation).size();
    }
    // Waits until `count` calls of `operation` have arrived (the event loop
    // keeps running on the GUI thread); false on timeout.
    template <typename Base, typename R, typename... Params>
    bool waitForCall(R (Base::*operation)(Params...), std::size_t count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        checkOperation<Base>();
        const OperationKey key(operation);
        return waitUntil(mutex_, changed_, [&] {
            std::size_t seen = 0;
            for (const auto& entry : log_) seen += entry.key == key ? 1 : 0;
            return seen >= count;
        }, timeout);
    }
    void clearCalls();

    // GitRepositoryProtocol
    const std::filesystem::path& url() const override { return url_; }
    kelvane::AsyncStream<kelvane::GitEvent> events() override { return publisher_->subscribe(); }
    void executeWorkflow(const kelvane::GitWorkflow& workflow) override;

    kelvane::Branches getBranches() override;
    std::optional<kelvane::Upstream> getUpstream(const std::optional<std::string>& branch) override;
    kelvane::AheadBehind getAheadBehind(const std::string& local, const std::string& upstream) override;
    std::unordered_map<std::string, kelvane::BranchSyncState> getBranchSyncState() override;

    void push(const std::optional<std::string>& remote, const std::optional<std::string>& branch, bool setUpstream, bool force, const ::base::CancellationToken& token = ::base::CancellationToken::none()) override;
    void checkoutBranch(const std::string& name, bool createNew) override;
    void deleteBranch(const std::string& name, bool force) override;
    void deleteRemoteBranch(const std::string& name, const std::optional<std::string>& expectedCommit) override;

    void cherryPick(const std::string& commitHash) override;

    std::optional<kelvane::Commit> getCommit(const std::string& revision) override;
    std::vector<kelvane::Commit> getAllCommits(std::int64_t limit, const std::vector<std::string>& additionalRefs) override;
    std::optional<std::string> getHEAD() override;
    std::optional<std::string> getHEADBranch() override;
    kelvane::CommittedFiles getCommittedFiles(const std::string& commitId) override;
    kelvane::CommittedFiles getStashedFiles(const std::string& stashRef) override;

    void commit(const std::string& message) override;

    std::unordered_set<std::string> getConflictedFiles() override;
    std::vector<std::string> resolvedFiles() override;
    std::optional<kelvane::ConflictOperation> conflictOperation() override;
    std::optional<std::string> theirsCommitHash() override;
    std::optional<std::string> theirsBranchName() override;
    std::optional<std::string> rebaseHeadName() override;
    std::optional<std::string> rebaseOnto() override;
    std::optional<std::string> rebaseOriginalHead() override;

    void abortOperation() override;
    void continueOperation() override;
    void skipOperation() override;

    std::vector<kelvane::DiffHunk> getFileDiff(const std::string& commitId, const std::string& path, const std::optional<std::string>& previousPath) override;
    std::vector<kelvane::DiffHunk> getUnstagedDiff(const kelvane::WorkingTreeFile& file) override;
    std::optional<kelvane::FileModeChange> getModeChange(const std::string& path, const std::optional<std::string>& previousPath, const std::optional<std::string>& commitId, bool staged) override;
    std::vector<kelvane::DiffHunk> getStagedDiff(const kelvane::WorkingTreeFile& file) override;
    std::string getRawStagedDiff() override;
    kelvane::LineStats getLineStats(const std::optional<std::string>& commitId) override;
    std::string getFileContent(const std::string& path, const std::string& ref) override;
    std::optional<std::string> readIndexStage(const std::string& path, std::int64_t stage) override;
    std::optional<std::string> readIndexStageForWorkingTree(const std::string& path, std::int64_t stage) override;
    std::optional<kelvane::FileMode> readIndexStageMode(const std::string& path, std::int64_t stage) override;
    std::optional<std::string> readBlob(const std::string& commitId, const std::string& path) override;

    void discardFile(const std::string& path) override;
    void discardAllFiles() override;
    void discardHunk(const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) override;
    void discardUnstagedChanges() override;
    void discardStagedFile(const std::string& path) override;
    std::vector<std::string> workingFileObjectIds(const std::vector<std::string>& paths, bool keep) override;
    void writeBlobToWorkingFile(const std::string& objectId, const std::string& path, std::uint32_t mode) override;
    std::optional<kelvane::StagedEntry> stagedEntry(const std::string& path) override;
    void putStagedEntry(const std::string& path, const kelvane::StagedEntry& entry) override;
    kelvane::NestedRepositoryHead nestedRepositoryHead(const std::string& path) override;
    void checkoutNestedRepository(const std::string& path, const kelvane::NestedRepositoryHead& head) override;

    std::optional<std::string> mergeBase(const std::string& first, const std::string& second) override;
    std::vector<kelvane::Commit> fileHistory(const std::string& path, const std::string& range, std::int64_t limit) override;
    std::vector<kelvane::RangeDiffEntry> rangeDiff(const std::string& base, const std::string& oldTip, const std::string& newTip, std::optional<std::int64_t> creationFactor, bool includePatches) override;

    void ignore(const std::string& pattern) override;

    void merge(const std::string& branch, bool noFastForward) override;

    void rebase(const std::optional<std::string>& branch, const std::string& onto) override;

    kelvane::RefsByCommit getRefs() override;
    std::unordered_set<std::string> getRemoteTagNames(const std::string& remote,
                                                      const ::base::CancellationToken& token = ::base::CancellationToken::none()) override;
    std::optional<std::string> getTagObject(const std::string& name) override;
    std::optional<std::string> resolveCommit(const std::string& revision) override;
    void dropCachedRefs() override;

    void fetch(const std::optional<std::string>& remote, bool prune, const ::base::CancellationToken& token = ::base::CancellationToken::none()) override;
    void pull(const std::optional<std::string>& remote, const std::optional<std::string>& branch, const ::base::CancellationToken& token = ::base::CancellationToken::none()) override;
    void addRemote(const std::string& name, const std::string& url, const std::filesystem::path& folder) override;

    void reset(const std::string& target, kelvane::ResetMode mode) override;
    void resetKeepingChanges(const std::string& target) override;

    void revertCommit(const std::string& commitHash) override;
    void revertHunk(const kelvane::DiffHunk& hunk, const std::string& path) override;

    void stageFile(const std::string& path) override;
    void stageFiles(const std::vector<std::string>& paths) override;
    void setStagedExecutable(const std::string& path, bool executable) override;
    void stageAllFiles() override;
    void unstageFile(const std::string& path) override;
    void unstageFiles(const std::vector<std::string>& paths) override;
    void unstageAllFiles() override;
    void stageHunk(const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) override;
    void unstageHunk(const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) override;
    void stageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum, const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) override;
    void unstageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum, const kelvane::DiffHunk& hunk, const kelvane::WorkingTreeFile& file) override;

    std::vector<kelvane::Stash> getStashes() override;

    std::optional<std::string> stashPush(const std::optional<std::string>& message) override;
    void stashPop(const std::string& stash) override;
    void stashApply(const std::string& stash) override;
    void stashDrop(const std::string& stash) override;
    std::optional<std::string> stashFile(const std::string& path, const std::optional<std::string>& message) override;
    std::optional<std::string> stashFiles(const std::vector<std::string>& paths, const std::optional<std::string>& message) override;
    void stashRestoreFile(const std::string& stash, const std::string& path) override;
    void stashRestoreFiles(const std::string& stash, const std::vector<std::string>& paths) override;

    void createTag(const std::string& name, const std::string& ref, const std::optional<std::string>& message) override;
    void deleteTag(const std::string& name) override;
    void deleteRemoteTag(const std::string& name, const std::string& remote) override;
    void pushTag(const std::string& name, const std::string& remote, bool force) override;
    using kelvane::TagWritable::pushTag;
    void moveTag(const std::string& name, const std::string& target) override;
    void restoreTag(const std::string& name, const std::string& objectId) override;

    kelvane::WorkingTreeStatus getWorkingTreeStatus() override;
    // Every fake folder is the top of its work tree; kept out of the call log.
    void requireWorkTreeTop() override {}

private:
    // Identifies an operation by its member pointer: equal pointers of the
    // same type name the same operation.
    class OperationKey {
    public:
        template <typename Pointer>
        explicit OperationKey(Pointer pointer)
            : type_(typeid(Pointer)),
              pointer_(std::make_shared<Pointer>(pointer)),
              equal_([](const void* left, const void* right) {
                  return *static_cast<const Pointer*>(left) == *static_cast<const Pointer*>(right);
              }) {}
        bool operator==(const OperationKey& other) const {
            return type_ == other.type_ && equal_(pointer_.get(), other.pointer_.get());
        }

    private:
        std::type_index type_;
        std::shared_ptr<const void> pointer_;
        bool (*equal_)(const void*, const void*);
    };

    struct HoldState {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool abandoned = false;
        // Set by a release that overrides the scripted answer.
        std::variant<std::function<std::any()>, std::exception_ptr> replacement;
    };

    struct ScriptStateBase {
        explicit ScriptStateBase(OperationKey operationKey) : key(std::move(operationKey)) {}
        virtual ~ScriptStateBase() = default;
        OperationKey key;
        std::optional<kelvane::GitEvent> event;
        std::deque<std::shared_ptr<HoldState>> holds;
    };

    template <typename R, typename... Args>
    struct ScriptState final : ScriptStateBase {
        // An answer is a function of the arguments or an error.
        using Outcome = std::variant<std::function<R(const Args&...)>, std::exception_ptr>;
        using ScriptStateBase::ScriptStateBase;
        std::optional<Outcome> standing;
        std::deque<Outcome> queue;
    };

    struct LogEntry {
        OperationKey key;
        Call call;
    };

    // Counts the calls inside the fake so that the destructor can wait for them.
    class InFlight {
    public:
        explicit InFlight(FakeGitRepository& fake);
        ~InFlight();

    private:
        FakeGitRepository& fake_;
    };

    // A member pointer of the fake itself would never match the calls.
    template <typename Base>
    static constexpr void checkOperation() {
        static_assert(std::is_base_of_v<Base, kelvane::GitRepositoryProtocol>,
                      "name the operation through the protocol: &GitRepositoryProtocol::name");
    }

    template <typename Error>
    static std::exception_ptr asExceptionPointer(Error error) {
        if constexpr (std::is_same_v<Error, std::exception_ptr>) {
            return error;
        } else {
            return std::make_exception_ptr(std::move(error));
        }
    }

    // Blocks until `condition` holds (checked under `mutex`); on the GUI
    // thread it keeps processing events meanwhile.
    static bool waitUntil(std::mutex& mutex, std::condition_variable& changed, const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout);
    static void abandon(HoldState& state);
    // Blocks the calling worker until the hold is released; false when the
    // hold was dropped before the call arrived, so the call is not held.
    static bool enter(HoldState& state);

    template <typename R, typename... Args, typename Pointer>
    ScriptState<R, Args...>& scriptFor(Pointer operation) {
        OperationKey key(operation);
        for (auto& script : scripts_) {
            if (script->key == key) return static_cast<ScriptState<R, Args...>&>(*script);
        }
        auto created = std::make_unique<ScriptState<R, Args...>>(std::move(key));
        auto& state = *created;
        scripts_.push_back(std::move(created));
        return state;
    }

    template <typename Base, typename R, typename... Params, typename... Args>
    R call(R (Base::*operation)(Params...), const char* name, const Args&... arguments) {
        using State = ScriptState<R, std::decay_t<Params>...>;
        InFlight inFlight(*this);
        std::optional<typename State::Outcome> outcome;
        std::optional<kelvane::GitEvent> event;
        std::shared_ptr<HoldState> held;
        {
            std::lock_guard lock(mutex_);
            Call recorded{name, {describe(arguments)...}};
            std::erase(recorded.arguments, std::string(notRecorded));
            log_.push_back(LogEntry{OperationKey(operation), std::move(recorded)});
            State& state = scriptFor<R, std::decay_t<Params>...>(operation);
            if (!state.queue.empty()) {
                outcome = std::move(state.queue.front());
                state.queue.pop_front();
            } else {
                outcome = state.standing;
            }
            event = state.event;
            while (!closing_ && !held && !state.holds.empty()) {
                auto next = std::move(state.holds.front());
                state.holds.pop_front();
                std::lock_guard holdLock(next->mutex);
                if (!next->abandoned) held = std::move(next);
            }
        }
        changed_.notify_all();

        // The answer is settled on arrival, so held calls answer in arrival
        // order whatever order they are released in.
        std::exception_ptr error;
        std::optional<Value<R>> value;
        try {
            if (outcome && std::holds_alternative<std::exception_ptr>(*outcome)) {
                error = std::get<std::exception_ptr>(*outcome);
            } else if constexpr (std::is_void_v<R>) {
                if (outcome) std::get<0>(*outcome)(arguments...);
                value.emplace();
            } else {
                value.emplace(outcome ? std::get<0>(*outcome)(arguments...) : R{});
            }
        } catch (...) {
            error = std::current_exception();
        }

        if (held && enter(*held)) {
            std::unique_lock lock(held->mutex);
            if (held->abandoned) throw ::base::CancellationError();
            if (auto* replacement = std::get_if<std::exception_ptr>(&held->replacement); replacement && *replacement) {
                error = *replacement;
            } else if (auto* replacing = std::get_if<0>(&held->replacement); replacing && *replacing) {
                error = nullptr;
                if constexpr (!std::is_void_v<R>) value.emplace(std::any_cast<R>((*replacing)()));
            }
        }
        if (error) std::rethrow_exception(error);
        if (event) publisher_->send(*event);
        if constexpr (!std::is_void_v<R>) return std::move(*value);
    }

    static std::string describe(const std::string& text);
    static std::string describe(const std::optional<std::string>& text);
    static std::string describe(bool flag);
    static std::string describe(std::int64_t number);
    static std::string describe(const std::optional<std::int64_t>& number);
    static std::string describe(const std::vector<std::string>& texts);
    static std::string describe(const std::filesystem::path& path);
    static std::string describe(const kelvane::DiffHunk& hunk);
    static std::string describe(const kelvane::WorkingTreeFile& file);
    static std::string describe(kelvane::ResetMode mode);
    static std::string describe(std::uint32_t number) { return std::to_string(number); }
    static std::string describe(const kelvane::StagedEntry& entry);
    static std::string describe(const kelvane::NestedRepositoryHead& head);
    static std::string describe(const kelvane::GitWorkflow& workflow);
    // A cancellation token steers the call; it is no value worth recording.
    static constexpr const char* notRecorded = "\x01";
    static std::string describe(const ::base::CancellationToken&) { return notRecorded; }

    const std::filesystem::path url_;
    const std::shared_ptr<kelvane::GitEventPublisher> publisher_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::unique_ptr<ScriptStateBase>> scripts_;
    std::vector<std::weak_ptr<HoldState>> holds_;
    std::vector<LogEntry> log_;
    std::size_t inFlight_ = 0;
    bool closing_ = false;
};

}  // namespace nemora::testing
