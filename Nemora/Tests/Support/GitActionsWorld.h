#pragma once

// A repository's actions over real git in a scratch repository (`fixture`),
// without a session: the context, the screen state, the error router, the
// selection and the actions, with the recording reporters. A test's world
// sets the repository up, then opens it.

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Support/GitFixture.h"
#include "Support/NoSignIn.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>

#include <memory>

namespace nemora::testing {

struct GitActionsWorld : SessionReporters {
    // Opens the repository on the manual clock and loads it, with the
    // loading's background work cancelled so that nothing lands later.
    void open(ConflictBatchResolveFlowProtocol::Factory resolveFlows = {}) {
        repo = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
        context = std::make_unique<RepositoryContext>(repo, fixture.repo(), auth, crashes, clock);
        waitForTask(context->loadInitialData(1000));
        context->cancelBackgroundWork();
        router = std::make_unique<RepositoryActionErrorRouter>(*context, uiState, alerts, analytics, crashes, signIn);
        selection = std::make_unique<RepositorySelectionController>(*context, uiState, analytics);
        actions = std::make_unique<RepositoryActions>(*context, uiState, *selection, *router, analytics, clock,
                                                      std::move(resolveFlows));
    }

    kelvane::testing::GitFixture fixture;
    NoSignIn signIn;
    RepositoryUIState uiState;
    std::shared_ptr<kelvane::GitRepository> repo;
    std::unique_ptr<RepositoryContext> context;
    std::unique_ptr<RepositoryActionErrorRouter> router;
    std::unique_ptr<RepositorySelectionController> selection;
    std::unique_ptr<RepositoryActions> actions;
};

}  // namespace nemora::testing
