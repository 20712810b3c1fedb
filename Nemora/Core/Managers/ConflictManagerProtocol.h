#pragma once

#include "Core/Domain/Conflict/ConflictKind.h"
#include "Core/Domain/Conflict/DeleteConflictChoice.h"
#include "Core/Domain/Conflict/ConflictVersions.h"
#include <kelvane/Models/ConflictOperation.h>

#include <QCoroTask>
#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace nemora {

// What the working tree manager and the conflict editor need of the state of
// a stopped merge, rebase, cherry-pick or revert, so that tests can stand in
// for the conflict manager. Lives on the GUI thread; each `...Changed` signal
// fires only when its value really changed. Paths are relative to the
// working-tree root, as git reports them.
class ConflictManagerProtocol : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ConflictManagerProtocol() override = default;

    // An operation is in progress and no conflicted file remains.
    virtual bool canContinueOperation() const = 0;
    virtual std::optional<kelvane::ConflictOperation> currentOperation() const = 0;
    // During a rebase: the branch being rebased (without "refs/heads/") and
    // the commit it is replayed onto.
    virtual std::optional<std::string> rebaseHeadName() const = 0;
    virtual std::optional<std::string> rebaseOnto() const = 0;
    // The incoming branch as the merge message quotes it.
    virtual std::optional<std::string> theirsBranchName() const = 0;
    // A cherry-pick or revert of several commits whose stopped step was
    // committed outside (in a terminal): no step to skip, continue does the
    // rest.
    virtual bool isBetweenSteps() const { return false; }

    // Re-reads the operation in progress from the git directory.
    virtual QCoro::Task<void> refreshConflictState() = 0;
    virtual void setCanContinue(bool canContinue) = 0;

    // The files whose conflicts were resolved by staging them, which an abort throws away.
    virtual QCoro::Task<std::vector<std::string>> resolvedFiles() = 0;
    virtual QCoro::Task<void> abortOperation() = 0;
    virtual QCoro::Task<void> forceAbortMerge() = 0;
    virtual QCoro::Task<void> continueOperation() = 0;
    virtual QCoro::Task<void> skipOperation() = 0;

    virtual QCoro::Task<ConflictVersions> getConflictVersions(std::string path) = 0;
    // The same stages byte for byte, as the blobs hold them (nothing decoded),
    // for callers that must tell text from binary before trusting a stage.
    // A missing stage is none; any other failed read fails the call.
    virtual QCoro::Task<ConflictVersions> readConflictStages(std::string path) = 0;
    virtual QCoro::Task<ConflictKind> conflictKind(std::string path) = 0;
    virtual QCoro::Task<std::optional<std::string>> theirsCommitHash() = 0;
    // Settles a modify/delete conflict: keepBase writes the base version
    // (none removes the file), keepModified the surviving side, deleteFile
    // removes it. The result is staged.
    virtual QCoro::Task<void> resolveDeleteConflict(std::string filePath, DeleteConflictChoice choice) = 0;
    // Writes the resolved text (UTF-8, as given) and stages it. With
    // `loadedText`, the bytes the resolution was made from, a working file
    // that holds anything else by then is left alone and nothing is staged
    // (base::FileChangedError): it was changed outside meanwhile.
    virtual QCoro::Task<void> saveResolution(std::string filePath, std::string content,
                                             std::optional<std::string> loadedText) = 0;

signals:
    void canContinueOperationChanged();
    void currentOperationChanged();
    void rebaseHeadNameChanged();
    void rebaseOntoChanged();
    void theirsBranchNameChanged();
    void isBetweenStepsChanged();
};

}  // namespace nemora
