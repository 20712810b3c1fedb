#include "Tools/Screenshots/SceneLoading.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Utilities/DetachedTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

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
    state->loaded = true;
}

}  // namespace

void loadForScene(RepositoryContext& context, int commitLimit) {
    auto state = std::make_shared<SceneLoad>();
    startDetached(load(context, commitLimit, state), [state](std::exception_ptr error) { state->failure = error; });
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!state->loaded && !state->failure && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    if (state->failure) std::rethrow_exception(state->failure);
    if (!state->loaded) throw std::runtime_error("the repository did not load in time");
    context.cancelBackgroundWork();
}

}  // namespace nemora
