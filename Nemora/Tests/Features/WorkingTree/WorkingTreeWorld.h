/*
 * Test fixture that drives a real working-tree model over a scripted engine. Scripted files become
 * the engine's status answer, a load through the manager brings them in, and tests then look at
 * the model, the session's selection or the calls recorded by the composer. The model owns that
 * composer, while the fixture keeps only a raw pointer for inspection.
 */
#pragma once

// The scripted session with a working-tree model (and, when asked for, its
// selection sync), shared by the working-tree tests.
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Features/WorkingTree/CommitComposing.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora::testing {

// Records what the working-tree model asks of its composer.
class RecordingComposer final : public CommitComposing {
public:
    void clearComposition() override { ++clears; }
    // Every call is recorded, including those with a false flag, so tests can also check calls
    // that ask for no prefill.
    void prepopulateForStashConflictIfNeeded(bool isStashConflict, const std::optional<QString>& stashMessage) override {
        prefills.push_back({isStashConflict, stashMessage});
    }

    struct Prefill {
        bool isStashConflict = false;
        std::optional<QString> stashMessage;
        // Compares both fields, so a missing message differs from an empty one.
        friend bool operator==(const Prefill&, const Prefill&) = default;
    };
    int clears = 0;
    std::vector<Prefill> prefills;
};

inline GitFile unstagedRow(const std::string& path,
                           kelvane::GitChangeType change = kelvane::GitChangeType::modified()) {
    // The second argument is the staged change and the third the unstaged one; stagedRow fills
    // them the other way round.
    return GitFile::unstaged(kelvane::WorkingTreeFile(path, std::nullopt, std::move(change)));
}

inline GitFile stagedRow(const std::string& path, kelvane::GitChangeType change = kelvane::GitChangeType::modified()) {
    return GitFile::staged(kelvane::WorkingTreeFile(path, std::move(change), std::nullopt));
}

struct WorkingTreeWorld : SessionWorld {
    explicit WorkingTreeWorld(bool withSync = false) {
        auto ownComposer = std::make_unique<RecordingComposer>();
        // Taken before the move below empties ownComposer; valid only as long as the model keeps
        // its composer.
        composer = ownComposer.get();
        model = std::make_unique<WorkingTreeViewModel>(session, std::move(ownComposer));
        if (withSync) sync = std::make_unique<WorkingTreeSelectionSync>(*model, session.selection());
    }
    ~WorkingTreeWorld() {
        // The sync was built on a reference to the model, so it goes first. The session, which
        // both were given, is shut down last.
        sync.reset();
        model.reset();
        session.shutdown();
    }

    WorkingTreeManager& tree() const { return context().workingTreeManager(); }

    // Scripts the status the engine reports from now on.
    void script(const std::vector<kelvane::WorkingTreeFile>& files) {
        kelvane::WorkingTreeStatus::Files status;
        // Entries are keyed by path, so a file with staged and unstaged changes must be one
        // WorkingTreeFile carrying both, not a stagedFile plus a changed.
        for (const auto& file : files) status.insertOrAssign(file.path(), file);
        fake->on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(status)));
    }
    // Publishes these rows as the lists.
    void workingTree(const std::vector<kelvane::WorkingTreeFile>& files) {
        script(files);
        // Waits for the load to finish, so callers can check results straight away.
        waitForTask(tree().loadWorkingTree());
    }

    std::optional<std::string> selectedFileId() const {
        const auto& file = session.selection().selectedFile();
        return file ? std::optional<std::string>(file->id()) : std::nullopt;
    }

    RecordingComposer* composer = nullptr;
    std::unique_ptr<WorkingTreeViewModel> model;
    std::unique_ptr<WorkingTreeSelectionSync> sync;
};

inline kelvane::WorkingTreeFile changed(const std::string& path) {
    return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::modified());
}

inline kelvane::WorkingTreeFile stagedFile(const std::string& path) {
    return kelvane::WorkingTreeFile(path, kelvane::GitChangeType::modified(), std::nullopt);
}

}  // namespace nemora::testing
