#include "Runtime/ExampleStatusViewModel.h"

#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Observable.h"

namespace nemora::testing {

ExampleStatusViewModel::ExampleStatusViewModel(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                                               ErrorReporting& errors, QObject* parent)
    : QObject(parent), engine_(std::move(repository), this), errors_(errors) {}

void ExampleStatusViewModel::reload() {
    // load() reports its own failures; cancellations end up here and are dropped.
    startDetached(this, load(), logUnexpectedFailure);
}

void ExampleStatusViewModel::cancel() {
    loads_.cancel();
    setIsLoading(false);
}

QCoro::Task<void> ExampleStatusViewModel::load() {
    const base::CancellationToken token = loads_.next();
    setIsLoading(true);
    try {
        // Throws base::CancellationError when superseded, cancelled or when `this`
        // was destroyed meanwhile; past this line `this` is alive and current.
        const kelvane::WorkingTreeStatus status =
            co_await engine_.call(token, &kelvane::WorkingTreeReadable::getWorkingTreeStatus);
        QStringList paths;
        for (const auto& entry : status.files()) paths << QString::fromStdString(entry.first);
        setPaths(std::move(paths));
    } catch (const base::CancellationError&) {
        throw;
    } catch (...) {
        errors_.showAlert(std::current_exception());
    }
    setIsLoading(false);
}

void ExampleStatusViewModel::setPaths(QStringList paths) {
    if (assignIfChanged(paths_, std::move(paths))) emit pathsChanged();
}

void ExampleStatusViewModel::setIsLoading(bool loading) {
    if (assignIfChanged(isLoading_, loading)) emit isLoadingChanged();
}

}  // namespace nemora::testing
