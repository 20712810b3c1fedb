/*
 * Caches the refs, local tags and remote tag names of a repository, signalling only real changes,
 * and runs the local tag operations with their undo and redo. Each recorded operation does its git
 * work first and hands a record to the history last, so a failed one leaves no entry. The recorded
 * closures call the same coroutines again; while the history performs an undo or redo, canRecord
 * is false, which keeps those nested calls from adding entries. What the tag holds sits in a value
 * shared by both closures, so a redo updates what the next undo relies on.
 */
#include "Core/Managers/RefManager.h"

#include "Core/Managers/UndoError.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"

#include <kelvane/GitCommand/GitError.h>

#include <functional>
#include <memory>
#include <utility>

namespace nemora {

RefManager::RefManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, GitActionHistory* actionHistory,
                       QObject* parent)
    : QObject(parent), actionHistory_(actionHistory), engine_(std::move(repository), this) {}

// The history is held by a QPointer, which turns null when it is destroyed, so this is asked again
// after a suspension instead of being remembered.
bool RefManager::canRecord() const {
    return actionHistory_ && !actionHistory_->isPerformingUndoRedo();
}

QCoro::Task<bool> RefManager::loadRefs() {
    kelvane::RefsByCommit refs = co_await engine_.call(&kelvane::RefReadable::getRefs);
    std::vector<kelvane::GitRef> tags;
    // The tags are collected before refs is moved into the cache below, which would leave nothing
    // dependable to read here.
    for (const auto& [commit, list] : refs) {
        for (const auto& ref : list) {
            if (ref.type == kelvane::RefType::tag) tags.push_back(ref.toGitRef());
        }
    }
    bool changed = false;
    if (assignIfChanged(refsByCommit_, std::move(refs))) {
        changed = true;
        emit refsByCommitChanged();
    }
    if (assignIfChanged(tags_, std::move(tags))) {
        changed = true;
        emit tagsChanged();
    }
    co_return changed;
}

QCoro::Task<void> RefManager::loadRemoteTagNames(base::CancellationToken token) {
    TagNames names;
    try {
        names = co_await engine_.callRemote(token, &kelvane::RefReadable::getRemoteTagNames, std::string("origin"),
                                            token);
    } catch (const kelvane::GitError& error) {
        if (error.kind() == kelvane::GitError::Case::authenticationFailed) throw;
        co_return;
    }
    if (assignIfChanged(remoteTagNames_, std::move(names))) emit remoteTagNamesChanged();
}

void RefManager::insertRemoteTagName(const std::string& name) {
    // A name already in the set gives false here, so a repeated push of the same tag raises no
    // signal.
    if (remoteTagNames_.insert(name).second) emit remoteTagNamesChanged();
}

void RefManager::removeRemoteTagName(const std::string& name) {
    if (remoteTagNames_.erase(name) > 0) emit remoteTagNamesChanged();
}

QCoro::Task<std::optional<std::string>> RefManager::tagObject(std::string name) {
    co_return co_await engine_.call(&kelvane::RefReadable::getTagObject, name);
}

QCoro::Task<void> RefManager::requireTagHolds(std::string name, std::optional<std::string> object) {
    const std::optional<std::string> now = co_await tagObject(name);
    // Two empty optionals compare equal, so a tag that held nothing then and holds nothing now
    // passes; a value on one side only is refused.
    if (now != object) throw UndoError::tagMoved();
}

// The undo entries take a tag away or back only while it holds what the
// action left: a move made in a terminal since stays.
QCoro::Task<void> RefManager::createTag(std::string name, std::string ref, std::optional<std::string> message) {
    co_await engine_.call(&kelvane::TagWritable::createTag, name, ref, message);
    // Tested before the read to spare a git call when nothing will be recorded, and again after
    // it, because the history may have gone or begun an undo during the wait.
    if (!canRecord()) co_return;
    std::optional<std::string> object = co_await tagObject(name);
    // Shared because a redo can make a different object: an annotated tag stores its creation
    // time, so creating it again usually gives a new id, and the undo must compare with that one.
    auto made = std::make_shared<std::optional<std::string>>(std::move(object));
    if (!canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.createTag"), name);
    record.undoOperation = weakly(this, [name, made](RefManager& manager) -> QCoro::Task<void> {
        // The check throws before anything is deleted, so a tag moved elsewhere is left as it is.
        co_await manager.requireTagHolds(name, *made);
        co_await manager.removeTag(name);
    });
    record.redoOperation = weakly(this, [name, ref, message, made](RefManager& manager) -> QCoro::Task<void> {
        co_await manager.createTag(name, ref, message);
        *made = co_await manager.tagObject(name);
    });
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> RefManager::deleteTag(std::string name) {
    const std::optional<DeletedTag> deleted = co_await removeTag(name);
    if (!deleted || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.deleteTag"), name);
    // A redo deletes the tag as it is then, which the next undo brings back.
    auto held = std::make_shared<DeletedTag>(*deleted);
    // The held values are read when the undo runs, not when it is recorded, so they are those of
    // the latest deletion.
    record.undoOperation = weakly(this, [name, held](RefManager& manager) {
        return manager.restoreTag(name, held->objectId, held->commit);
    });
    record.redoOperation = weakly(this, [name, held](RefManager& manager) -> QCoro::Task<void> {
        // If the tag is not found at the redo, the earlier held value stays for the next undo.
        if (std::optional<DeletedTag> again = co_await manager.removeTag(name)) *held = std::move(*again);
    });
    actionHistory_->record(std::move(record));
}

QCoro::Task<std::optional<RefManager::DeletedTag>> RefManager::removeTag(std::string name) {
    // Read from git, not the list, which may predate a move made in a
    // terminal. The object the tag holds (an annotated tag's own object)
    // lets the undo bring it back unchanged.
    const std::optional<std::string> commit =
        co_await engine_.call(&kelvane::RefReadable::resolveCommit, "refs/tags/" + name);
    std::optional<std::string> objectId;
    // Both reads have to precede the deletion, since the name leads nowhere afterwards.
    if (commit) objectId = co_await tagObject(name);

    // Runs even when the name resolved to no commit; the empty result then keeps deleteTag from
    // recording an entry.
    co_await engine_.call(&kelvane::TagWritable::deleteTag, name);
    if (!commit) co_return std::nullopt;
    co_return DeletedTag{objectId, *commit};
}

QCoro::Task<void> RefManager::restoreTag(std::string name, std::optional<std::string> objectId, std::string commit) {
    if (objectId) {
        // C++ does not allow co_await inside a catch handler, so the handler only sets this flag
        // and the fallback runs after it.
        bool restored = true;
        try {
            co_await engine_.call(&kelvane::TagWritable::restoreTag, name, *objectId);
        } catch (const kelvane::GitError& error) {
            if (error.kind() != kelvane::GitError::Case::tagCreationFailed) throw;
            restored = false;
        }
        if (restored) co_return;
        // The object was pruned since (or the name is taken, which the
        // lightweight creation reports the same way).
    }
    co_await engine_.call(&kelvane::TagWritable::createTag, name, commit, std::optional<std::string>());
}

QCoro::Task<void> RefManager::moveTag(std::string name, std::string target) {
    // Has to be read before the move, as it is where the undo sends the tag; without it no entry
    // is recorded.
    const std::optional<std::string> previousHash =
        co_await engine_.call(&kelvane::RefReadable::resolveCommit, "refs/tags/" + name);

    co_await engine_.call(&kelvane::TagWritable::moveTag, name, target);

    if (!previousHash || !canRecord()) co_return;
    std::optional<std::string> object = co_await tagObject(name);
    auto moved = std::make_shared<std::optional<std::string>>(std::move(object));
    if (!canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.moveTag"), name);
    // For a lightweight tag moved from commit A to B, moved holds B: the undo goes back to A only
    // while the tag still reads B, and throws if it has since gone to C.
    record.undoOperation = weakly(this, [name, hash = *previousHash, moved](RefManager& manager) -> QCoro::Task<void> {
        co_await manager.requireTagHolds(name, *moved);
        co_await manager.moveTag(name, hash);
    });
    record.redoOperation = weakly(this, [name, target, moved](RefManager& manager) -> QCoro::Task<void> {
        co_await manager.moveTag(name, target);
        *moved = co_await manager.tagObject(name);
    });
    actionHistory_->record(std::move(record));
}

}  // namespace nemora
