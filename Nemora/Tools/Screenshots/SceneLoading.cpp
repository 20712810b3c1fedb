/*
 * Runs the asynchronous load of a repository from synchronous code, by starting it detached and
 * running events until the shared state shows success or a failure.
 */
#include "Tools/Screenshots/SceneLoading.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Utilities/DetachedTask.h"
#include "Tools/Screenshots/SceneWait.h"

#include <exception>
#include <memory>

namespace nemora {

namespace {

struct SceneLoad {
    bool loaded = false;
    std::exception_ptr failure;
};

// The state is shared: a load that outlives the wait writes nowhere stale.
QCoro::Task<void> load(RepositoryContext& context, int commitLimit, std::shared_ptr<SceneLoad> state) {
    auto loading = context.loadInitialData(commitLimit);
    co_await std::move(loading);
    // Not reached when the load throws, so the flag means success only.
    state->loaded = true;
}

}  // namespace

void loadForScene(RepositoryContext& context, int commitLimit) {
    auto state = std::make_shared<SceneLoad>();
    startDetached(load(context, commitLimit, state), [state](std::exception_ptr error) { state->failure = error; });
    SceneWait::require([&state] { return state->loaded || state->failure; }, QStringLiteral("loading the repository"));
    // A timeout has already thrown from require(), so the load has ended by here.
    if (state->failure) std::rethrow_exception(state->failure);
    context.cancelBackgroundWork();
}

}  // namespace nemora
