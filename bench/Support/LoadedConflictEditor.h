/*
 * Sets up a conflict view model over a real repository whose merge has stopped, ready for a
 * benchmark to use. Construction makes the merge, wraps its root in a repository, context and
 * session, refreshes the conflict state, and then loads the conflicted file into the model. Both
 * asynchronous steps are waited for, so a constructed object has its blocks in place.
 */
#pragma once

// For the benchmarks that link the application's features and its test
// helpers: the header is all there is, so the shared support library needs
// neither.

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/ConflictFunctions.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/StoppedConflictMerge.h"
#include "Support/TaskWait.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace kelvane::bench {

// The conflict editor's model over a stopped merge, with the file loaded.
struct LoadedConflictEditor {
    // Members are destroyed in reverse order: the model goes before the session it was built on,
    // the session before the reporters, and the scratch repository last. Keep that order when
    // adding members.
    StoppedConflictMerge merge;
    nemora::testing::FakeGitHubAuthManager auth;
    nemora::NoopCrashReporter crashes;
    nemora::NoopAnalyticsReporter analytics;
    nemora::testing::RecordingErrorReporter alerts;
    std::unique_ptr<nemora::RepositorySession> session;
    std::unique_ptr<nemora::ConflictViewModel> model;

    LoadedConflictEditor() {
        auto repo = std::make_shared<kelvane::GitRepository>(merge.root, std::make_shared<kelvane::ObjectCache>());
        auto context =
            std::make_unique<nemora::RepositoryContext>(repo, merge.root, auth, crashes, nemora::Clock::steady());
        session = std::make_unique<nemora::RepositorySession>(std::move(context), alerts, analytics, crashes, [] {});
        nemora::testing::waitForTask(session->context().conflictManager().refreshConflictState());
        model = std::make_unique<nemora::ConflictViewModel>(*session);
        const kelvane::WorkingTreeFile file(merge.path, std::nullopt, kelvane::GitChangeType::conflicted());
        nemora::testing::waitForTask(model->loadFile(nemora::GitFile::unstaged(file)), std::chrono::minutes(2));
        // Each function contributes one block, so any other count means a benchmark would measure
        // different work from what it claims.
        if (model->hunks().size() != ConflictFunctions::functions) {
            throw std::runtime_error("the file did not load with 500 blocks");
        }
    }
};

}  // namespace kelvane::bench
