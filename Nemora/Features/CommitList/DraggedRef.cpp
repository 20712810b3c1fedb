/*
 * Writes a ref as drag text and reads dropped text back into a branch operation. Reading first
 * rules out targets that take no drops, then tells tags from branches by the prefix, and checks
 * the named source against the loaded refs. A detached HEAD is replaced by its commit on either
 * side, so the revisions never contain the word HEAD for it.
 */
#include "Features/CommitList/DraggedRef.h"

#include <kelvane/RefReader/RefsByCommit.h>

#include <atomic>

namespace nemora {

namespace {

using kelvane::GitRef;
using kelvane::RefType;

constexpr const char* head = "HEAD";

// Counts from 1 and is atomic, so two drops get different ids even from different threads.
std::uint64_t nextDropId() {
    static std::atomic<std::uint64_t> sequence{0};
    return ++sequence;
}

// The kind must match as well as the name, since a tag and a branch may share one. Stashes match
// neither.
bool isLoaded(const kelvane::RefsByCommit& refs, const std::string& name, bool isTag) {
    for (const auto& [commit, list] : refs) {
        for (const auto& ref : list) {
            if (ref.name != name) continue;
            if (isTag ? ref.type == RefType::tag
                      : ref.type == RefType::localBranch || ref.type == RefType::remoteBranch) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QString DraggedRef::payload(const GitRef& ref) {
    const QString name = QString::fromStdString(ref.name);
    return ref.type == RefType::tag ? QString::fromLatin1(tagPrefix) + name : name;
}

std::optional<BranchDropOperation> DraggedRef::operation(const QString& payload, const GitRef& target,
                                                         const kelvane::RefsByCommit& refs,
                                                         const std::optional<std::string>& detachedHead) {
    // Tags take no drops.
    if (target.type == RefType::tag || target.type == RefType::stash) return std::nullopt;
    const bool targetIsHead = target.name == head;
    if (targetIsHead && !detachedHead) return std::nullopt;

    BranchDropOperation operation;
    operation.target = target.name;
    operation.targetRevision = targetIsHead ? *detachedHead : target.name;
    // Merging is offered only into a local branch, not into a remote branch or a detached HEAD.
    operation.offersMerge = target.type == RefType::localBranch && !targetIsHead;

    const std::string text = payload.toStdString();
    const std::string prefix = tagPrefix;
    if (text.starts_with(prefix)) {
        operation.kind = BranchDropOperation::Kind::tag;
        // "refs/tags/v1.0" gives the source "v1.0". Without the prefix, "v1.0" would be looked up
        // as a branch.
        operation.source = text.substr(prefix.size());
        if (!isLoaded(refs, operation.source, true)) return std::nullopt;
        operation.sourceRevision = operation.source;
    } else {
        if (text == target.name) return std::nullopt;
        operation.kind = BranchDropOperation::Kind::branch;
        operation.source = text;
        if (text == head) {
            if (!detachedHead) return std::nullopt;
            // The detached HEAD's chip sits on its own commit's row.
            if (targetIsHead) return std::nullopt;
            operation.sourceRevision = *detachedHead;
        } else {
            if (!isLoaded(refs, text, false)) return std::nullopt;
            operation.sourceRevision = text;
        }
    }
    // Taken last, so refused drops use up no id.
    operation.id = nextDropId();
    return operation;
}

}  // namespace nemora
