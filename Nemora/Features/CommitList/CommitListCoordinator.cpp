/*
 * Translates a repository's git events into calls on a commit list handler. start() subscribes
 * through a GitEventBridge, whose signal runs handle(); that looks up the handler afresh for each
 * event and chooses the calls by the event's type. The handler is used through a plain pointer and
 * not owned, so its lifetime matters to every delivery.
 */
#include "Features/CommitList/CommitListCoordinator.h"

#include "Core/Git/GitEventBridge.h"
#include "Core/Git/RepositoryContext.h"
#include "Features/CommitList/CommitListEventHandling.h"

#include <type_traits>
#include <variant>

namespace nemora {

using kelvane::GitEvent;

CommitListCoordinator::CommitListCoordinator(RepositoryContext& context, CommitListEventHandling* handler,
                                             QObject* parent)
    : QObject(parent), context_(context), handler_(handler) {
    // A handler that is also a QObject is remembered as one, so that liveHandler() can tell when
    // it is gone.
    if (auto* object = dynamic_cast<QObject*>(handler)) {
        handlerObject_ = object;
        handlerIsObject_ = true;
    }
}

CommitListCoordinator::~CommitListCoordinator() {
    // There is nothing to stop if start() was never called.
    if (subscription_) subscription_->stop();
}

void CommitListCoordinator::start() {
    // A second call changes nothing, which keeps each event from being delivered twice.
    if (subscription_) return;
    subscription_ = std::make_unique<GitEventBridge>(context_.repository()->events());
    connect(subscription_.get(), &GitEventBridge::eventReceived, this, &CommitListCoordinator::handle);
}

CommitListEventHandling* CommitListCoordinator::liveHandler() const {
    // Only QObject handlers can be noticed as gone; any other handler must outlive the
    // coordinator's event delivery.
    if (handlerIsObject_ && !handlerObject_) return nullptr;
    return handler_;
}

void CommitListCoordinator::handle(const GitEvent& event) {
    CommitListEventHandling* handler = liveHandler();
    if (!handler) return;
    // Event types not named below fall through every branch and are ignored.
    std::visit(
        [&](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, GitEvent::StartPushing> || std::is_same_v<Case, GitEvent::StartPulling> ||
                          std::is_same_v<Case, GitEvent::StartDeletingRemoteBranch> ||
                          std::is_same_v<Case, GitEvent::Fetched> || std::is_same_v<Case, GitEvent::BranchChanged> ||
                          std::is_same_v<Case, GitEvent::ResetCompleted> ||
                          std::is_same_v<Case, GitEvent::OperationCompleted> ||
                          std::is_same_v<Case, GitEvent::OperationContinued> ||
                          std::is_same_v<Case, GitEvent::OperationSkipped> ||
                          std::is_same_v<Case, GitEvent::OperationAborted>) {
                handler->clear();
            } else if constexpr (std::is_same_v<Case, GitEvent::Pushed>) {
                handler->clear();
                // A push that names no branch is credited to the current one, which may itself be
                // empty; the handler takes an optional.
                handler->queueSyncCompletionPulse(value.branch ? value.branch : context_.currentBranchName());
            } else if constexpr (std::is_same_v<Case, GitEvent::Pulled>) {
                handler->clear();
                handler->queueSyncCompletionPulse(context_.currentBranchName());
            } else if constexpr (std::is_same_v<Case, GitEvent::TagPushed>) {
                handler->clear();
                handler->queueSyncCompletionPulse(value.name);
            } else if constexpr (std::is_same_v<Case, GitEvent::BranchDeleted> ||
                                 std::is_same_v<Case, GitEvent::TagDeleted>) {
                // Deletions pass on the name alone and do not call clear(), so the handler decides
                // what the lost ref affects.
                handler->handleRefDeleted(value.name);
            }
        },
        event.value());
}

}  // namespace nemora
