/*
 * Models an event as exactly one case of a closed set, held by value in a std::variant. A sender
 * builds a case struct, which converts to GitEvent; a receiver asks with is or as, or visits
 * value(). The order of the alternatives matters too, since caseName looks names up by index.
 */
#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/ConflictOperation.h>
#include <kelvane/Models/ResetMode.h>

#include <optional>
#include <string>
#include <variant>

namespace kelvane {

// What a repository operation announces before it changes the repository and
// after it succeeded. Events say what changed, not the new state. Each case is
// a small struct: GitEvent{GitEvent::Committed{hash}}.
class GitEvent {
public:
    using Text = std::string;
    using OptionalText = std::optional<std::string>;

    struct StartPushing { Text remote; OptionalText branch; };
    struct StartPulling { Text remote; };
    struct StartFetching { Text remote; };
    struct StartMerging { Text branch; };
    // mixed is also what git reset does when no mode is given.
    struct StartResetting { ResetMode mode = ResetMode::mixed; };
    struct StartReverting { Text hash; };
    struct StartDeletingRemoteBranch { Text name; };
    struct Pushed { Text remote; OptionalText branch; };
    struct Fetched { Text remote; };
    struct Pulled { Text remote; };
    struct RemoteAdded { Text name; };
    struct FileStaged { Text path; };
    struct FileUnstaged { Text path; };
    struct FileDiscarded { Text path; };
    // The hunk is held by value, so each copy of the event copies it as well.
    struct HunkStaged { DiffHunk hunk; Text path; };
    struct HunkUnstaged { DiffHunk hunk; Text path; };
    struct HunkDiscarded { DiffHunk hunk; Text path; };
    struct HunkReverted { DiffHunk hunk; Text path; };
    struct Committed { Text hash; };
    struct BranchChanged { Text name; };
    struct BranchDeleted { Text name; };
    struct ResetCompleted { ResetMode mode = ResetMode::mixed; };
    // The operation defaults to merge, so a sender that leaves it out announces a merge; the three
    // cases below that carry an operation do the same.
    struct OperationCompleted { ConflictOperation operation = ConflictOperation::merge; OptionalText ref; };
    struct Stashed { Text id; };
    struct StashPopped { Text id; };
    struct StashDropped { Text id; };
    // An event built without isComplete says the operation is not complete.
    struct OperationContinued { ConflictOperation operation = ConflictOperation::merge; bool isComplete = false; };
    struct OperationSkipped { ConflictOperation operation = ConflictOperation::merge; bool isComplete = false; };
    struct OperationAborted { ConflictOperation operation = ConflictOperation::merge; };
    struct TagCreated { Text name; };
    struct TagDeleted { Text name; };
    struct TagPushed { Text name; Text remote; };
    struct TagMoved { Text name; Text ref; };
    struct IgnoreUpdated { Text pattern; };

    // The cases from here on carry no data: the type held is the whole message, so is is enough to
    // read them.
    struct StartRebasing {};
    struct StartCherryPicking {};
    struct StartContinuingOperation {};
    struct StartAbortingOperation {};
    struct StartSkippingOperation {};
    struct AllFilesStaged {};
    struct AllFilesUnstaged {};
    struct AllFilesDiscarded {};
    struct StashApplied {};

    using Value = std::variant<
        StartPushing, StartPulling, StartFetching, StartMerging, StartResetting, StartReverting,
        StartDeletingRemoteBranch, Pushed, Fetched, Pulled, RemoteAdded, FileStaged, FileUnstaged,
        FileDiscarded, HunkStaged, HunkUnstaged, HunkDiscarded, HunkReverted, Committed, BranchChanged,
        BranchDeleted, ResetCompleted, OperationCompleted, Stashed, StashPopped, StashDropped,
        OperationContinued, OperationSkipped, OperationAborted, TagCreated, TagDeleted, TagPushed, TagMoved,
        IgnoreUpdated, StartRebasing, StartCherryPicking, StartContinuingOperation, StartAbortingOperation,
        StartSkippingOperation, AllFilesStaged, AllFilesUnstaged, AllFilesDiscarded, StashApplied>;

    // Follows the variant by itself, but the table in caseName does not: a new case needs its name
    // there at the same position, and the expected count raised.
    static constexpr std::size_t caseCount = std::variant_size_v<Value>;

    // Not explicit, so a case struct can be passed wherever a GitEvent is expected. The condition
    // leaves GitEvent itself to the copy and move constructors. A type that fits no alternative
    // still passes the condition and fails to compile only in the initializer.
    template <typename Case, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Case>, GitEvent>>>
    GitEvent(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(value_); }
    // Null when another case is held. The pointer leads into this event, so it must not be used
    // after the event is destroyed or assigned to.
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value_); }

    // The case's name, for logs and tests.
    const char* caseName() const;

private:
    // There is no default constructor, so an event starts out with a case someone chose.
    Value value_;
};

}  // namespace kelvane
