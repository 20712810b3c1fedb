#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace nemora {

// A choice that waits for the user before anything runs: menus, chips and
// shortcuts store one; the confirmation dialog, or the create form for the
// two create cases, acts on it.
struct PendingConfirmationAction {
    // The form for a branch starting at `ref` (HEAD without one).
    struct CreateBranch {
        std::optional<std::string> ref;
        friend bool operator==(const CreateBranch&, const CreateBranch&) = default;
    };
    struct CreateTag {
        std::string ref;
        friend bool operator==(const CreateTag&, const CreateTag&) = default;
    };
    struct DropStash {
        std::int64_t index = 0;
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
    // `name` with the remote's prefix ("origin/feature").
    struct DeleteRemoteBranch {
        std::string name;
        friend bool operator==(const DeleteRemoteBranch&, const DeleteRemoteBranch&) = default;
    };
    struct DeleteRemoteTag {
        std::string name;
        friend bool operator==(const DeleteRemoteTag&, const DeleteRemoteTag&) = default;
    };
    // A hard reset of the current branch to `ref`.
    struct ResetToRemote {
        std::string ref;
        friend bool operator==(const ResetToRemote&, const ResetToRemote&) = default;
    };
    // The local `branch` set to origin's branch of that name and checked out,
    // although it is ahead of or diverged from it.
    struct CheckoutAndResetToRemote {
        std::string branch;
        friend bool operator==(const CheckoutAndResetToRemote&, const CheckoutAndResetToRemote&) = default;
    };

    std::variant<CreateBranch, CreateTag, DropStash, DeleteBranch, DeleteTag, DeleteRemoteBranch, DeleteRemoteTag,
                 ResetToRemote, CheckoutAndResetToRemote>
        value;

    friend bool operator==(const PendingConfirmationAction&, const PendingConfirmationAction&) = default;
};

}  // namespace nemora
