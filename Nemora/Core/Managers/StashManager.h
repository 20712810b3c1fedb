#pragma once

#include "Core/Git/EngineClient.h"

#include "Models/Stash.h"
#include "Protocols/GitRepositoryProtocol.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class GitActionHistory;

// The stash list of one open repository and the stash operations. Stashing
// files records an undo entry that pops exactly that stash, found by its id;
// the other operations record nothing. Entries are addressed by their
// position in `stashes()`, 0 being the newest.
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
    // Pop and drop do nothing for a position outside the list.
    QCoro::Task<void> popStash(std::int64_t index);
    QCoro::Task<void> applyStash(std::int64_t index);
    QCoro::Task<void> dropStash(std::int64_t index);
    QCoro::Task<void> applyStashFile(std::int64_t index, std::string path);
    QCoro::Task<void> applyStashFiles(std::int64_t index, std::vector<std::string> paths);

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
    bool isPosition(std::int64_t index) const;

    QPointer<GitActionHistory> actionHistory_;
    EngineClient engine_;
    std::vector<kelvane::Stash> stashes_;
};

}  // namespace nemora
