#pragma once

#include "Core/Managers/CarryError.h"
#include "Features/Confirmations/ConfirmationDialogContent.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nemora {

class RepositoryActions;

// What a menu item or row asks for that must not run at once: the two create
// cases open the create form, every other case waits for the user's yes.
struct PendingConfirmationAction {
    // The start point is a branch name or a commit id; none: the form decides.
    struct CreateBranch {
        std::optional<std::string> ref;
        friend bool operator==(const CreateBranch&, const CreateBranch&) = default;
    };
    struct CreateTag {
        std::string ref;
        friend bool operator==(const CreateTag&, const CreateTag&) = default;
    };
    // The stash's commit as the row showed it when the user chose it.
    struct DropStash {
        std::string id;
        friend bool operator==(const DropStash&, const DropStash&) = default;
    };
    struct DeleteBranch {
        std::string name;
        friend bool operator==(const DeleteBranch&, const DeleteBranch&) = default;
    };
    struct DeleteTag {
        std::string name;
        friend bool operator==(const DeleteTag&, const DeleteTag&) = default;
    };
    // With the remote's prefix: "origin/feature"; `seenAt`, the commit the
    // user was shown it at, which the deletion holds to.
    struct DeleteRemoteBranch {
        std::string name;
        std::optional<std::string> seenAt;
        friend bool operator==(const DeleteRemoteBranch&, const DeleteRemoteBranch&) = default;
    };
    struct DeleteRemoteTag {
        std::string name;
        friend bool operator==(const DeleteRemoteTag&, const DeleteRemoteTag&) = default;
    };
    // `branch`, the current one when the user chose it, goes hard to this
    // commit; nothing happens once another branch is current.
    struct ResetToRemote {
        std::string ref;
        std::string branch;
        friend bool operator==(const ResetToRemote&, const ResetToRemote&) = default;
    };
    // The local branch is ahead of or diverged from the remote branch, or
    // tracks another one: resetting it to `remoteBranch` ("upstream/main")
    // drops its own commits, those up to `branchTip` (where the list showed
    // it); at another commit by the answer, nothing happens.
    struct CheckoutAndResetToRemote {
        std::string branch;
        std::string remoteBranch;
        std::optional<std::string> branchTip;
        friend bool operator==(const CheckoutAndResetToRemote&, const CheckoutAndResetToRemote&) = default;
    };
    // A switch refused because uncommitted changes clash with its target:
    // carrying them ends in conflicts to resolve.
    struct CarryChanges {
        CarryRequest request;
        friend bool operator==(const CarryChanges&, const CarryChanges&) = default;
    };

    // Aborting the operation in progress throws away the resolutions of
    // these files; the abort goes ahead only while no others were resolved.
    struct AbortOperation {
        std::vector<std::string> resolvedFiles;
        friend bool operator==(const AbortOperation&, const AbortOperation&) = default;
    };

    using Value = std::variant<CreateBranch, CreateTag, DropStash, DeleteBranch, DeleteTag, DeleteRemoteBranch,
                               DeleteRemoteTag, ResetToRemote, CheckoutAndResetToRemote, CarryChanges,
                               AbortOperation>;
    Value value;

    template <typename Case>
    PendingConfirmationAction(Case value) : value(std::move(value)) {}

    bool isCreateRef() const;

    // The dialog's texts, naming what the answer acts on; none for the
    // create cases. `stashMessage` is the message of the stash a drop names
    // (its short commit id stands in when the stash is not known).
    std::optional<ConfirmationDialogContent> confirmation(
        const std::optional<std::string>& stashMessage = std::nullopt) const;

    // Runs the confirmed action as a dialog button's; returns when git is
    // done. Failures are the facade's to show; the create cases do nothing.
    QCoro::Task<void> perform(RepositoryActions& actions) const;

    friend bool operator==(const PendingConfirmationAction&, const PendingConfirmationAction&) = default;
};

}  // namespace nemora
