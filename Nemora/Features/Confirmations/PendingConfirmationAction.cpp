/*
 * Turns a pending action into the texts of its dialog and, once the user agrees, into one call on
 * RepositoryActions. Both steps visit the same variant with a lambda per case and no catch-all, so
 * a case added to the variant does not compile until both handle it. The create cases pass through
 * without effect: they give no texts and start no git work. perform() hands on the names and
 * commits stored when the action was chosen and looks nothing up again, so what the dialog named
 * is what the call receives.
 */
#include "Features/Confirmations/PendingConfirmationAction.h"

#include "Core/Git/RepositoryActions.h"

namespace nemora {

namespace {

// Merges the lambdas into one callable, from which std::visit picks the overload for the case
// held. The using declaration is needed because call operators inherited from several bases would
// otherwise be ambiguous.
template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

// A question that names its object in the title, above what answering does.
ConfirmationDialogContent naming(const QString& title, const std::string& object, const QString& message,
                                 const QString& confirmTitle) {
    // Only the title takes the object; the message and the button are fixed texts.
    return ConfirmationDialogContent{LocalizedKey(title, object), LocalizedKey(message), LocalizedKey(confirmTitle)};
}

// How much of a commit id stands in for an unknown stash message: "0123456789ab" shows as
// "0123456".
constexpr std::size_t shortIdLength = 7;

}  // namespace

// The same two cases give no texts in confirmation(). Keep both lists equal, so that an action
// belongs either to the create form or to a dialog.
bool PendingConfirmationAction::isCreateRef() const {
    return std::holds_alternative<CreateBranch>(value) || std::holds_alternative<CreateTag>(value);
}

std::optional<ConfirmationDialogContent> PendingConfirmationAction::confirmation(
    const std::optional<std::string>& stashMessage) const {
    using Result = std::optional<ConfirmationDialogContent>;
    // Each lambda spells out Result because std::visit needs one return type for all cases; left
    // to deduction, some would return std::nullopt_t and others the content itself.
    return std::visit(
        Overloaded{
            [](const CreateBranch&) -> Result { return std::nullopt; },
            [](const CreateTag&) -> Result { return std::nullopt; },
            [&](const DropStash& action) -> Result {
                // Starting at 0, substr cannot throw: an id shorter than seven characters, even an
                // empty one, is used whole.
                return naming(QStringLiteral("confirmDialog.dropStash.title"),
                              stashMessage.value_or(action.id.substr(0, shortIdLength)),
                              QStringLiteral("confirmDialog.dropStash.message"),
                              QStringLiteral("confirmDialog.dropStash.confirm"));
            },
            [](const DeleteBranch& action) -> Result {
                return naming(QStringLiteral("confirmDialog.deleteBranch.title"), action.name,
                              QStringLiteral("confirmDialog.deleteBranch.message"),
                              QStringLiteral("confirmDialog.deleteBranch.confirm"));
            },
            [](const DeleteTag& action) -> Result {
                return naming(QStringLiteral("confirmDialog.deleteTag.title"), action.name,
                              QStringLiteral("confirmDialog.deleteTag.message"),
                              QStringLiteral("confirmDialog.deleteTag.confirm"));
            },
            [](const DeleteRemoteBranch& action) -> Result {
                return naming(QStringLiteral("confirmDialog.deleteRemoteBranch.title"), action.name,
                              QStringLiteral("confirmDialog.deleteRemoteBranch.message"),
                              QStringLiteral("confirmDialog.deleteRemoteBranch.confirm"));
            },
            [](const DeleteRemoteTag& action) -> Result {
                return naming(QStringLiteral("confirmDialog.deleteRemoteTag.title"), action.name,
                              QStringLiteral("confirmDialog.deleteRemoteTag.message"),
                              QStringLiteral("confirmDialog.deleteRemoteTag.confirm"));
            },
            // The branch the answer resets, not whichever is current by then.
            [](const ResetToRemote& action) -> Result {
                return ConfirmationDialogContent{
                    LocalizedKey(QStringLiteral("confirmDialog.resetToRemote.title")),
                    LocalizedKey(QStringLiteral("confirmDialog.resetToRemote.message"), action.branch),
                    LocalizedKey(QStringLiteral("confirmDialog.resetToRemote.confirm"))};
            },
            [](const CheckoutAndResetToRemote& action) -> Result {
                // Title and message both get the local branch first and the remote one second; the
                // translated texts have to count on that order.
                return ConfirmationDialogContent{
                    LocalizedKey(QStringLiteral("confirmDialog.checkoutAndReset.title"), action.branch,
                                 action.remoteBranch),
                    LocalizedKey(QStringLiteral("confirmDialog.checkoutAndReset.message"), action.branch,
                                 action.remoteBranch),
                    LocalizedKey(QStringLiteral("confirmDialog.checkoutAndReset.confirm"))};
            },
            [](const AbortOperation& action) -> Result {
                // The message gets the number of files, 3 for three paths, not their names.
                return ConfirmationDialogContent{
                    LocalizedKey(QStringLiteral("confirmDialog.abortWithResolutions.title")),
                    LocalizedKey(QStringLiteral("confirmDialog.abortWithResolutions.message"),
                                 static_cast<qint64>(action.resolvedFiles.size())),
                    LocalizedKey(QStringLiteral("confirmDialog.abortWithResolutions.confirm"))};
            },
            [](const CarryChanges& action) -> Result {
                const std::string target = action.request.target();
                return ConfirmationDialogContent{
                    LocalizedKey(QStringLiteral("confirmDialog.carryChanges.title"), target),
                    LocalizedKey(QStringLiteral("confirmDialog.carryChanges.message"), target),
                    LocalizedKey(QStringLiteral("confirmDialog.carryChanges.confirm"))};
            },
        },
        value);
}

QCoro::Task<void> PendingConfirmationAction::perform(RepositoryActions& actions) const {
    constexpr auto source = AnalyticsSource::button;
    // Copied first: the caller's value may be cleared while git runs.
    const Value action = value;
    // Holds the started task because co_await cannot stand in the visitors, which are plain
    // lambdas and not coroutines. It stays empty for the create cases, and perform() then ends at
    // once.
    std::optional<QCoro::Task<bool>> running;
    // The visitors' references point into `action`, which lives in the coroutine's frame until git
    // is done, so arguments taken by reference stay valid across the wait.
    std::visit(Overloaded{
                   [](const CreateBranch&) {},
                   [](const CreateTag&) {},
                   [&](const DropStash& a) { running.emplace(actions.dropStash(a.id, source)); },
                   [&](const DeleteBranch& a) { running.emplace(actions.deleteBranch(a.name, source)); },
                   [&](const DeleteTag& a) { running.emplace(actions.deleteTag(a.name, source)); },
                   [&](const DeleteRemoteBranch& a) {
                       running.emplace(actions.deleteRemoteBranch(a.name, a.seenAt, source));
                   },
                   [&](const DeleteRemoteTag& a) { running.emplace(actions.deleteRemoteTag(a.name, source)); },
                   [&](const ResetToRemote& a) {
                       // Commit first, then branch: both are strings, so swapping them would still
                       // compile.
                       running.emplace(actions.resetCurrentBranchToRemote(a.ref, a.branch, source));
                   },
                   [&](const CheckoutAndResetToRemote& a) {
                       running.emplace(actions.checkoutMatchingRemoteDroppingCommits(a.branch, a.remoteBranch,
                                                                                             a.branchTip, source));
                   },
                   [&](const CarryChanges& a) { running.emplace(actions.carryChanges(a.request, source)); },
                   [&](const AbortOperation& a) { running.emplace(actions.abortOperation(source, a.resolvedFiles)); },
               },
               action);
    // Moved out because a task cannot be copied. Its bool is dropped, so the caller learns that
    // the work has ended, not how.
    if (running) co_await std::move(*running);
}

}  // namespace nemora
