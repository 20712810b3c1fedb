#pragma once

#include "Core/Git/EngineClient.h"

#include <kelvane/Models/Stash.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class GitActionHistory;

// The stash list of one open repository and the stash operations. Stashing
// files records an undo entry that pops exactly that stash, found by its id;
// the other operations record nothing. Entries are addressed by their id (the
// stash's commit), never by a position: a stash pushed or dropped in a
// terminal shifts every position behind it. An operation on a stash that is
// gone changes nothing, reloads the list and throws GitError stashGone.
class StashManager : public QObject {
    Q_OBJECT

public:
    StashManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, GitActionHistory* actionHistory,
                 QObject* parent = nullptr);

    const std::vector<kelvane::Stash>& stashes() const { return stashes_; }

    // True when the list changed; a failure changes nothing.
    QCoro::Task<bool> loadStashes();
    bool isStashCommit(const std::string& commitId) const;

    QCoro::Task<void> stashFile(std::string path, std::optional<std::string> message);
    QCoro::Task<void> stashFiles(std::vector<std::string> paths, std::optional<std::string> message);
    QCoro::Task<void> popStash(std::string id);
    QCoro::Task<void> applyStash(std::string id);
    QCoro::Task<void> dropStash(std::string id);

    // The message of the stash whose apply or pop last stopped on conflicts,
    // as the list showed it; none after a clean apply or pop, or when that
    // stash was not in the list.
    const std::optional<std::string>& conflictedStashMessage() const { return conflictedStashMessage_; }

    // The reversing step of a stash entry: pops the entry with this id, wherever
    // newer stashes put it; an id no longer listed changes nothing.
    QCoro::Task<void> popRecordedStash(std::string id);

signals:
    void stashesChanged();

private:
    struct RecordedStash;
    static QCoro::Task<void> undoRecordedStash(std::shared_ptr<RecordedStash> recorded);
    static QCoro::Task<void> redoRecordedStash(std::shared_ptr<RecordedStash> recorded);

    // The engine's stash of the paths; the new entry's id when it reported one.
    QCoro::Task<std::optional<std::string>> pushFiles(std::vector<std::string> paths,
                                                      std::optional<std::string> message, bool single);
    void recordCreatedStash(QString name, std::optional<std::string> stashID, std::vector<std::string> paths,
                            std::optional<std::string> message, bool single);
    std::optional<std::string> listedMessage(const std::string& id) const;
    // Runs an apply or pop of the stash `id`, keeping what the composer and
    // the list need to know of how it ended.
    QCoro::Task<void> applying(std::string id, bool pop);
    QCoro::Task<void> reloadIfGone(std::exception_ptr failure);

    QPointer<GitActionHistory> actionHistory_;
    EngineClient engine_;
    std::vector<kelvane::Stash> stashes_;
    std::optional<std::string> conflictedStashMessage_;
};

}  // namespace nemora
