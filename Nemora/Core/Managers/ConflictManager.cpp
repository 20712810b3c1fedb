#include "Core/Managers/ConflictManager.h"

#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Observable.h"
#include <kelvane/GitCommand/GitError.h>
#include <base/AtomicWrite.h>
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <array>
#include <exception>
#include <filesystem>

namespace nemora {

namespace fs = std::filesystem;

namespace {

// Awaits three tasks that already run side by side, in order; the first
// failure is rethrown only after all three ended, so none is left running.
template <typename T>
QCoro::Task<std::array<T, 3>> awaitAllThree(QCoro::Task<T> first, QCoro::Task<T> second, QCoro::Task<T> third) {
    std::array<T, 3> values{};
    std::exception_ptr failure;
    try {
        values[0] = co_await std::move(first);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        values[1] = co_await std::move(second);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        values[2] = co_await std::move(third);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    co_return values;
}

// The permission bits that give a written file an index mode: those of the
// regular file it replaces, with execute bits following the read bits for an
// executable and none otherwise. None for a new regular file: the process's
// default serves.
std::optional<fs::perms> permissionsForIndexMode(const fs::path& location, kelvane::FileMode mode) {
    std::error_code ignored;
    const fs::file_status status = fs::symlink_status(location, ignored);
    const bool replacing = fs::is_regular_file(status);
    if (!replacing && !kelvane::isExecutable(mode)) return std::nullopt;
    constexpr fs::perms execute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const fs::perms defaultBits = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read;
    fs::perms bits = (replacing ? status.permissions() & fs::perms::all : defaultBits) & ~execute;
    if (kelvane::isExecutable(mode)) {
        if ((bits & fs::perms::owner_read) != fs::perms::none) bits |= fs::perms::owner_exec;
        if ((bits & fs::perms::group_read) != fs::perms::none) bits |= fs::perms::group_exec;
        if ((bits & fs::perms::others_read) != fs::perms::none) bits |= fs::perms::others_exec;
    }
    return bits;
}

}  // namespace

ConflictManager::ConflictManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, QObject* parent)
    : ConflictManagerProtocol(parent), engine_(std::move(repository), this) {}

void ConflictManager::setCanContinue(bool canContinue) {
    if (assignIfChanged(canContinueOperation_, canContinue)) emit canContinueOperationChanged();
}

void ConflictManager::clearOperation() {
    setCanContinue(false);
    if (assignIfChanged(currentOperation_, std::nullopt)) emit currentOperationChanged();
    if (assignIfChanged(isBetweenSteps_, false)) emit isBetweenStepsChanged();
}

QCoro::Task<void> ConflictManager::refreshConflictState() {
    const std::uint64_t generation = ++refreshGeneration_;
    const auto operation = co_await engine_.call(&kelvane::ConflictReadable::conflictOperation);
    std::optional<std::string> headName;
    std::optional<std::string> onto;
    if (operation == kelvane::ConflictOperation::rebase) {
        headName = co_await engine_.call(&kelvane::ConflictReadable::rebaseHeadName);
        onto = co_await engine_.call(&kelvane::ConflictReadable::rebaseOnto);
    }
    auto theirs = co_await engine_.call(&kelvane::ConflictReadable::theirsBranchName);
    // A sequence goes on without a stopped step once that step is committed.
    bool betweenSteps = false;
    if (operation == kelvane::ConflictOperation::cherryPick || operation == kelvane::ConflictOperation::revert) {
        betweenSteps = !(co_await engine_.call(&kelvane::ConflictReadable::theirsCommitHash)).has_value();
    }

    // A later refresh has read newer state; it writes, not this one.
    if (generation != refreshGeneration_) co_return;
    // All read first, then written, so observers never see half a state.
    const bool operationChanged = assignIfChanged(currentOperation_, operation);
    const bool headNameChanged = assignIfChanged(rebaseHeadName_, std::move(headName));
    const bool ontoChanged = assignIfChanged(rebaseOnto_, std::move(onto));
    const bool theirsChanged = assignIfChanged(theirsBranchName_, std::move(theirs));
    const bool betweenStepsChanged = assignIfChanged(isBetweenSteps_, betweenSteps);
    if (operationChanged) emit currentOperationChanged();
    if (headNameChanged) emit rebaseHeadNameChanged();
    if (ontoChanged) emit rebaseOntoChanged();
    if (theirsChanged) emit theirsBranchNameChanged();
    if (betweenStepsChanged) emit isBetweenStepsChanged();
}

QCoro::Task<std::vector<std::string>> ConflictManager::resolvedFiles() {
    co_return co_await engine_.call(&kelvane::ConflictReadable::resolvedFiles);
}

QCoro::Task<void> ConflictManager::abortOperation() {
    co_await engine_.call(&kelvane::ConflictWritable::abortOperation);
    clearOperation();
}

QCoro::Task<void> ConflictManager::continueOperation() {
    co_await engine_.call(&kelvane::ConflictWritable::continueOperation);
    clearOperation();
}

QCoro::Task<void> ConflictManager::skipOperation() {
    co_await engine_.call(&kelvane::ConflictWritable::skipOperation);
    clearOperation();
}

QCoro::Task<void> ConflictManager::forceAbortMerge() {
    const auto operation = co_await engine_.call(&kelvane::ConflictReadable::conflictOperation);
    if (operation != kelvane::ConflictOperation::merge) co_return;
    co_await engine_.call(&kelvane::ResetWritable::reset, std::string("ORIG_HEAD"), kelvane::ResetMode::hard);
    clearOperation();
    if (assignIfChanged(theirsBranchName_, std::nullopt)) emit theirsBranchNameChanged();
}

QCoro::Task<std::optional<std::string>> ConflictManager::theirsCommitHash() {
    co_return co_await engine_.call(&kelvane::ConflictReadable::theirsCommitHash);
}

QCoro::Task<std::optional<std::string>> ConflictManager::stageContent(std::string path, int stage) {
    try {
        co_return co_await engine_.call(&kelvane::DiffReadable::getFileContent, path, ":" + std::to_string(stage));
    } catch (const kelvane::GitError& error) {
        if (error.kind() == kelvane::GitError::Case::fileNotFound ||
            error.kind() == kelvane::GitError::Case::getFileContentFailed) {
            co_return std::nullopt;
        }
        throw;
    }
}

QCoro::Task<ConflictVersions> ConflictManager::getConflictVersions(std::string path) {
    auto base = stageContent(path, 1);
    auto ours = stageContent(path, 2);
    auto theirs = stageContent(path, 3);
    auto all = awaitAllThree(std::move(base), std::move(ours), std::move(theirs));
    auto versions = co_await std::move(all);
    co_return ConflictVersions{std::move(versions[0]), std::move(versions[1]), std::move(versions[2])};
}

QCoro::Task<ConflictVersions> ConflictManager::readConflictStages(std::string path) {
    auto base = engine_.call(&kelvane::DiffReadable::readIndexStage, path, std::int64_t{1});
    auto ours = engine_.call(&kelvane::DiffReadable::readIndexStage, path, std::int64_t{2});
    auto theirs = engine_.call(&kelvane::DiffReadable::readIndexStage, path, std::int64_t{3});
    auto all = awaitAllThree(std::move(base), std::move(ours), std::move(theirs));
    auto stages = co_await std::move(all);
    co_return ConflictVersions{std::move(stages[0]), std::move(stages[1]), std::move(stages[2])};
}

QCoro::Task<ConflictKind> ConflictManager::conflictKind(std::string path) {
    const ConflictVersions versions = co_await getConflictVersions(std::move(path));
    co_return conflictKindFrom(versions.ours.has_value(), versions.theirs.has_value());
}

QCoro::Task<void> ConflictManager::resolveDeleteConflict(std::string filePath, DeleteConflictChoice choice) {
    // Bytes, not the editor's text: a binary or Latin-1 file must reach the
    // index exactly as the chosen side had it. These tell which sides exist.
    auto base = engine_.call(&kelvane::DiffReadable::readIndexStage, filePath, std::int64_t{1});
    auto ours = engine_.call(&kelvane::DiffReadable::readIndexStage, filePath, std::int64_t{2});
    auto theirs = engine_.call(&kelvane::DiffReadable::readIndexStage, filePath, std::int64_t{3});
    auto all = awaitAllThree(std::move(base), std::move(ours), std::move(theirs));
    auto stages = co_await std::move(all);

    // No stage left: the path was settled meanwhile (a terminal, another
    // window), and writing the answer to an old question would undo that.
    if (!stages[0] && !stages[1] && !stages[2]) throw kelvane::GitError::fileNotFound(filePath, "index");

    std::optional<std::string> content;  // none: the file goes
    std::int64_t stage = 0;
    if (choice == DeleteConflictChoice::keepBase) {
        stage = 1;
        content = std::move(stages[0]);
    } else if (choice == DeleteConflictChoice::keepModified) {
        stage = stages[1] ? 2 : 3;
        content = std::move(stages[static_cast<std::size_t>(stage) - 1]);
        if (!content) throw kelvane::GitError::fileNotFound(filePath, "index");
    }
    // The side's mode too: its bytes alone would bring an executable back as
    // a plain file, and a link as a file holding the link's target.
    std::optional<kelvane::FileMode> mode;
    if (content) mode = co_await engine_.call(&kelvane::DiffReadable::readIndexStageMode, filePath, stage);
    // A file as a checkout would write it (line endings, encoding, filters),
    // so that staging it gives back the side's blob; a link's target as is.
    if (content && !(mode && kelvane::isSymlink(*mode))) {
        content = co_await engine_.call(&kelvane::DiffReadable::readIndexStageForWorkingTree, filePath, stage);
        if (!content) throw kelvane::GitError::fileNotFound(filePath, "index");
    }
    co_await writeAndStage(std::move(filePath), std::move(content), std::nullopt, mode);
}

QCoro::Task<void> ConflictManager::saveResolution(std::string filePath, std::string content,
                                                  std::optional<std::string> loadedText) {
    co_await writeAndStage(std::move(filePath), std::move(content), std::move(loadedText), std::nullopt);
}

QCoro::Task<void> ConflictManager::writeAndStage(std::string filePath, std::optional<std::string> bytes,
                                                 std::optional<std::string> expected,
                                                 std::optional<kelvane::FileMode> mode) {
    const fs::path root = engine_.repository()->url();
    kelvane::workingTreeFile(root, filePath);  // a path outside fails before anything runs
    LifetimeGuard guard(this);
    // The check runs with the write, off the GUI thread: a linked folder on
    // the way would take the bytes, or the removal, outside the work tree. A
    // file that is itself a link is not given the chosen side's text either,
    // as the editor refuses to; a side that is a link replaces it.
    const bool keepsFile = bytes.has_value();
    auto write = runBlocking([root, filePath, bytes = std::move(bytes), expected = std::move(expected), mode] {
        if (bytes && mode && kelvane::isSymlink(*mode)) {
            base::linkAtomically(kelvane::replaceableWorkingTreeFile(root, filePath), *bytes);
        } else if (bytes) {
            const fs::path location = kelvane::writableWorkingTreeFile(root, filePath);
            base::writeFileAtomically(location, *bytes,
                                         mode ? permissionsForIndexMode(location, *mode) : std::nullopt, expected ? std::optional<std::string_view>(*expected) : std::nullopt);
        } else {
            const fs::path location = kelvane::replaceableWorkingTreeFile(root, filePath);
            std::error_code ignored;
            if (fs::exists(fs::symlink_status(location, ignored))) fs::remove(location);
        }
    });
    co_await std::move(write);
    guard.throwIfGone();
    co_await engine_.call(&kelvane::StagingWritable::stageFile, filePath);
    // The side's own mode in the index even where core.fileMode is off, when
    // staging would keep the mode the base had.
    if (keepsFile && mode && (*mode == kelvane::FileMode::regular || kelvane::isExecutable(*mode))) {
        co_await engine_.call(&kelvane::StagingWritable::setStagedExecutable, filePath, kelvane::isExecutable(*mode));
    }
    co_await refreshConflictState();
}

}  // namespace nemora
