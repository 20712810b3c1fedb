#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Managers/ConflictManagerProtocol.h"
#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <cstdint>
#include <memory>

namespace nemora {

// The state of the sequencer operation in progress in one repository, and the
// steps that advance or end it. Records no undo entries. The state changes
// only after the engine call behind it succeeded.
class ConflictManager final : public ConflictManagerProtocol {
    Q_OBJECT

public:
    explicit ConflictManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, QObject* parent = nullptr);

    bool canContinueOperation() const override { return canContinueOperation_; }
    std::optional<kelvane::ConflictOperation> currentOperation() const override { return currentOperation_; }
    std::optional<std::string> rebaseHeadName() const override { return rebaseHeadName_; }
    std::optional<std::string> rebaseOnto() const override { return rebaseOnto_; }
    std::optional<std::string> theirsBranchName() const override { return theirsBranchName_; }
    bool isBetweenSteps() const override { return isBetweenSteps_; }

    QCoro::Task<void> refreshConflictState() override;
    void setCanContinue(bool canContinue) override;

    // The engine picks git's command from the operation it finds in progress
    // and does nothing when there is none; either way, once it succeeded the
    // operation and the continue flag are cleared here (the next working-tree
    // load reads a rebase that stopped again).
    QCoro::Task<std::vector<std::string>> resolvedFiles() override;
    QCoro::Task<void> abortOperation() override;
    QCoro::Task<void> continueOperation() override;
    QCoro::Task<void> skipOperation() override;
    // Only during a merge: resets hard to ORIG_HEAD. Otherwise does nothing.
    QCoro::Task<void> forceAbortMerge() override;

    QCoro::Task<ConflictVersions> getConflictVersions(std::string path) override;
    QCoro::Task<ConflictVersions> readConflictStages(std::string path) override;
    QCoro::Task<ConflictKind> conflictKind(std::string path) override;
    QCoro::Task<std::optional<std::string>> theirsCommitHash() override;
    // Writes the chosen stage byte for byte (never through text), as a
    // checkout would (the repository's filters, line endings and encoding),
    // with its mode: executable or not, or a symbolic link to the target it
    // holds; fails with GitError::fileNotFound(path, "index"), writing
    // nothing, when the file is to be kept but neither side has it, or when
    // the path holds no conflict any more.
    QCoro::Task<void> resolveDeleteConflict(std::string filePath, DeleteConflictChoice choice) override;
    QCoro::Task<void> saveResolution(std::string filePath, std::string content,
                                     std::optional<std::string> loadedText) override;

private:
    // One stage's text; none when the index lacks it.
    QCoro::Task<std::optional<std::string>> stageContent(std::string path, int stage);
    // Replaces or removes the working file off the GUI thread, then stages it;
    // a replacement only while the file still holds `expected`, when given.
    // With `mode` the file gets it (a link's bytes are its target); without,
    // a replaced file keeps its own.
    QCoro::Task<void> writeAndStage(std::string filePath, std::optional<std::string> bytes,
                                    std::optional<std::string> expected, std::optional<kelvane::FileMode> mode);
    void clearOperation();

    EngineClient engine_;

    bool canContinueOperation_ = false;
    std::optional<kelvane::ConflictOperation> currentOperation_;
    // Only the newest refresh writes: an older one may read more and end later.
    std::uint64_t refreshGeneration_ = 0;
    std::optional<std::string> rebaseHeadName_;
    std::optional<std::string> rebaseOnto_;
    std::optional<std::string> theirsBranchName_;
    bool isBetweenSteps_ = false;
};

}  // namespace nemora
