#include "Core/Managers/RefManager.h"

#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/Observable.h"

#include "GitCommand/GitError.h"

#include <functional>
#include <utility>

namespace nemora {

namespace {

using RefStep = std::function<QCoro::Task<void>(RefManager&)>;

QCoro::Task<void> runStep(QPointer<RefManager> manager, RefStep step) {
    if (!manager) co_return;
    co_await step(*manager);
}

// Undo and redo operations hold the manager weakly and do nothing once it is gone.
GitActionRecord::Operation weakly(RefManager* manager, RefStep step) {
    return [manager = QPointer<RefManager>(manager), step = std::move(step)](RepositoryContext&) {
        return runStep(manager, step);
    };
}

}  // namespace

RefManager::RefManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, GitActionHistory* actionHistory,
                       QObject* parent)
    : QObject(parent), actionHistory_(actionHistory), engine_(std::move(repository), this) {}

bool RefManager::canRecord() const {
    return actionHistory_ && !actionHistory_->isPerformingUndoRedo();
}

const kelvane::GitRef* RefManager::tagNamed(const std::string& name) const {
    for (const kelvane::GitRef& tag : tags_) {
        if (tag.name == name) return &tag;
    }
    return nullptr;
}

QCoro::Task<bool> RefManager::loadRefs() {
    kelvane::RefsByCommit refs = co_await engine_.call(&kelvane::RefReadable::getRefs);
    std::vector<kelvane::GitRef> tags;
    for (const auto& [commit, list] : refs) {
        for (const kelvane::GitRef& ref : list) {
            if (ref.type == kelvane::RefType::tag) tags.push_back(ref);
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

QCoro::Task<void> RefManager::loadRemoteTagNames(CancellationToken token) {
    TagNames names;
    try {
        names = co_await engine_.call(token, &kelvane::RefReadable::getRemoteTagNames, std::string("origin"));
    } catch (const kelvane::GitError& error) {
        if (error.kind() == kelvane::GitError::Case::authenticationFailed) throw;
        co_return;
    }
    if (assignIfChanged(remoteTagNames_, std::move(names))) emit remoteTagNamesChanged();
}

void RefManager::insertRemoteTagName(const std::string& name) {
    if (remoteTagNames_.insert(name).second) emit remoteTagNamesChanged();
}

void RefManager::removeRemoteTagName(const std::string& name) {
    if (remoteTagNames_.erase(name) > 0) emit remoteTagNamesChanged();
}

QCoro::Task<void> RefManager::createTag(std::string name, std::string ref, std::optional<std::string> message) {
    co_await engine_.call(&kelvane::TagWritable::createTag, name, ref, message);
    if (!canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.createTag"), name);
    record.undoOperation = weakly(this, [name](RefManager& manager) { return manager.deleteTag(name); });
    record.redoOperation = weakly(this, [name, ref, message](RefManager& manager) {
        return manager.createTag(name, ref, message);
    });
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> RefManager::deleteTag(std::string name) {
    std::optional<kelvane::GitRef> remembered;
    if (const kelvane::GitRef* tag = tagNamed(name)) remembered = *tag;
    // The object the tag holds (an annotated tag's own object) lets the undo
    // bring it back unchanged.
    std::optional<std::string> objectId;
    if (remembered) objectId = co_await engine_.call(&kelvane::RefReadable::getTagObject, name);

    co_await engine_.call(&kelvane::TagWritable::deleteTag, name);

    if (!remembered || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.deleteTag"), name);
    record.undoOperation = weakly(this, [name, objectId, commit = remembered->hash](RefManager& manager) {
        return manager.restoreTag(name, objectId, commit);
    });
    record.redoOperation = weakly(this, [name](RefManager& manager) { return manager.deleteTag(name); });
    actionHistory_->record(std::move(record));
}

QCoro::Task<void> RefManager::restoreTag(std::string name, std::optional<std::string> objectId, std::string commit) {
    if (objectId) {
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
    std::optional<std::string> previousHash;
    if (const kelvane::GitRef* tag = tagNamed(name)) previousHash = tag->hash;

    co_await engine_.call(&kelvane::TagWritable::moveTag, name, target);

    if (!previousHash || !canRecord()) co_return;
    GitActionRecord record;
    record.name = Localized(QStringLiteral("gitAction.moveTag"), name);
    record.undoOperation = weakly(this, [name, hash = *previousHash](RefManager& manager) {
        return manager.moveTag(name, hash);
    });
    record.redoOperation = weakly(this, [name, target](RefManager& manager) { return manager.moveTag(name, target); });
    actionHistory_->record(std::move(record));
}

}  // namespace nemora
