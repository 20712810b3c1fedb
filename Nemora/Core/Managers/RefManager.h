#pragma once

#include "Core/Git/EngineClient.h"

#include <kelvane/Models/GitRef.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nemora {

class GitActionHistory;

// The refs of one open repository grouped by commit, its local tags, the tag
// names of `origin`, and the local tag operations with their undo entries.
class RefManager : public QObject {
    Q_OBJECT

public:
    using TagNames = std::unordered_set<std::string>;

    RefManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, GitActionHistory* actionHistory,
               QObject* parent = nullptr);

    const kelvane::RefsByCommit& refsByCommit() const { return refsByCommit_; }
    const std::vector<kelvane::GitRef>& tags() const { return tags_; }

    // True when the refs or the tag list changed; a failure changes nothing.
    QCoro::Task<bool> loadRefs();
    // Asks `origin`; any failure keeps the names it had, and one to sign in
    // (GitError authenticationFailed) is rethrown for the caller to record.
    // A cancelled token keeps them too (git's answer is dropped) and ends in
    // base::CancellationError.
    QCoro::Task<void> loadRemoteTagNames(base::CancellationToken token = base::CancellationToken::none());
    bool hasRemoteTag(const std::string& name) const { return remoteTagNames_.contains(name); }
    // After a tag was pushed to, or deleted from, `origin`.
    void insertRemoteTagName(const std::string& name);
    void removeRemoteTagName(const std::string& name);

    // An annotated tag when a message is given, else a lightweight one.
    QCoro::Task<void> createTag(std::string name, std::string ref, std::optional<std::string> message);
    QCoro::Task<void> deleteTag(std::string name);
    QCoro::Task<void> moveTag(std::string name, std::string target);
    // Brings a deleted tag back as it was: the same tag object when it still
    // exists, else a lightweight tag at `commit`. Records nothing.
    QCoro::Task<void> restoreTag(std::string name, std::optional<std::string> objectId, std::string commit);

signals:
    void refsByCommitChanged();
    void tagsChanged();
    void remoteTagNamesChanged();

private:
    // A deleted tag as restoreTag brings it back.
    struct DeletedTag {
        std::optional<std::string> objectId;
        std::string commit;
    };

    bool canRecord() const;
    // What the tag holds now, read from git: its own object when annotated.
    QCoro::Task<std::optional<std::string>> tagObject(std::string name);
    // Refuses with UndoError::tagMoved unless the tag holds `object`.
    QCoro::Task<void> requireTagHolds(std::string name, std::optional<std::string> object);
    // Deletes the tag, recording nothing; what it held, if it was there.
    QCoro::Task<std::optional<DeletedTag>> removeTag(std::string name);

    QPointer<GitActionHistory> actionHistory_;
    EngineClient engine_;
    kelvane::RefsByCommit refsByCommit_;
    std::vector<kelvane::GitRef> tags_;
    TagNames remoteTagNames_;
};

}  // namespace nemora
