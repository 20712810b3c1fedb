#pragma once

#include "Core/Domain/Conflict/ConflictHunk.h"
#include "Core/Domain/Conflict/SidePair.h"
#include "Core/Managers/ConflictManagerProtocol.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/SerialGate.h"
#include "Features/Conflict/Loading/ConflictLoadResult.h"

#include <kelvane/Models/ConflictOperation.h>
#include <kelvane/Models/WorkingTreeFile.h>
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nemora {

class AnalyticsReporting;

// Loads one conflicted file for the editor and the language-model flows, and
// writes resolutions back. Settles by itself what needs nobody (identical
// sides, a working file the user already resolved), and refuses what is not
// text both sides changed, touching nothing. A cheap value: copies share the
// gate, which makes the loads, saves and review writes of every copy run one
// at a time, in call order. Used on the GUI thread; the file work runs on the
// blocking pool. The manager and the reporter must outlive the calls; a
// destroyed manager ends a call with base::CancellationError.
class ConflictFileLoader {
public:
    ConflictFileLoader(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, ConflictManagerProtocol& conflictManager,
                       AnalyticsReporting& analyticsReporter, std::shared_ptr<SerialGate> gate = nullptr);

    const std::shared_ptr<SerialGate>& gate() const { return gate_; }

    // Only the file's path is used.
    QCoro::Task<ConflictLoadResult> load(kelvane::WorkingTreeFile file,
                                         base::CancellationToken token = base::CancellationToken::none()) const;
    // Writes the resolved text as the file and stages it; reports the save.
    // Never writes through a symbolic link. With `loadedText` (the session's
    // working text), a file changed since it was loaded is neither written
    // nor staged: base::FileChangedError.
    QCoro::Task<void> save(std::string filePath, std::string content, std::optional<std::string> loadedText,
                           int hunkCount, base::CancellationToken token = base::CancellationToken::none()) const;
    // Writes a partly resolved text over the working file, atomically and
    // without staging, so the path stays unmerged. Never writes through a
    // symbolic link; with `loadedText`, never over a file changed since.
    QCoro::Task<void> writeForReview(std::string filePath, std::string content, std::optional<std::string> loadedText,
                                     base::CancellationToken token = base::CancellationToken::none()) const;

    // Each side's change against the base outside its blocks, for the
    // prompt; none without a base. The theirs side is left out when the
    // incoming commit's own change already describes it.
    static SidePair<std::optional<std::string>> sideChanges(const std::optional<std::string>& base,
                                                            const std::string& ours, const std::string& theirs,
                                                            const std::vector<ConflictHunk>& hunks,
                                                            bool theirsCoveredByIncomingChange);

    // Whether the text holds a block of markers longer than seven characters
    // (a repository's conflict-marker-size): a line opening with eight or more
    // "<" and a later line opening with at least as many ">".
    static bool holdsLongerMarkers(std::string_view text);

private:
    struct Prepared;

    static QCoro::Task<ConflictLoadResult> loadGated(ConflictFileLoader self, std::string path, base::CancellationToken token);
    static QCoro::Task<ConflictLoadResult> loadNow(ConflictFileLoader self, std::string path, base::CancellationToken token);
    // The facts a load gathers while the head's reads run.
    static QCoro::Task<Prepared> prepare(ConflictFileLoader self, std::string path, base::CancellationToken token);
    // Refuses or settles what needs no editor; otherwise reads the working file.
    static QCoro::Task<Prepared> settleOrRead(ConflictFileLoader self, std::string path, ConflictVersions stages,
                                              Prepared prepared, base::CancellationToken token);
    void reportOpened(std::size_t hunkCount, std::size_t stageCharacters) const;
    LoadedConflictSession session(std::string path, Prepared prepared, const std::optional<std::string>& headID,
                                  const std::optional<std::string>& branch) const;
    static QCoro::Task<void> saveGated(ConflictFileLoader self, std::string path, std::string content,
                                       std::optional<std::string> loadedText, int hunkCount, base::CancellationToken token);
    static QCoro::Task<void> saveNow(ConflictFileLoader self, std::string path, std::string content,
                                     std::optional<std::string> loadedText, base::CancellationToken token);
    static QCoro::Task<void> writeForReviewGated(ConflictFileLoader self, std::string path, std::string content,
                                                 std::optional<std::string> loadedText, base::CancellationToken token);
    static QCoro::Task<void> writeForReviewNow(ConflictFileLoader self, std::string path, std::string content,
                                               std::optional<std::string> loadedText, base::CancellationToken token);
    static QCoro::Task<std::optional<std::string>> incomingChangeDescription(
        ConflictFileLoader self, std::optional<std::string> commitHash,
        std::optional<kelvane::ConflictOperation> operation, std::string path, base::CancellationToken token);
    static QCoro::Task<SidePair<std::optional<std::string>>> sideHistories(
        ConflictFileLoader self, std::optional<std::string> theirsHash,
        std::optional<kelvane::ConflictOperation> operation, std::string path, base::CancellationToken token);

    // The manager, or base::CancellationError when it is gone.
    ConflictManagerProtocol& manager() const;

    std::shared_ptr<kelvane::GitRepositoryProtocol> repository_;
    QPointer<ConflictManagerProtocol> conflictManager_;
    AnalyticsReporting* analyticsReporter_;
    std::shared_ptr<SerialGate> gate_;
};

}  // namespace nemora
