#pragma once

#include <kelvane/Models/GitRef.h>

#include <cstdint>
#include <string>
#include <variant>

namespace nemora {

// What a commit's menu acts on.
struct CommitContext {
    // A stash entry, by its commit: its position shifts with every push or drop.
    struct Stash {
        std::string id;
        friend bool operator==(const Stash&, const Stash&) = default;
    };
    struct CurrentBranchHead {
        std::string branch;
        std::string headRef;  // the commit id
        friend bool operator==(const CurrentBranchHead&, const CurrentBranchHead&) = default;
    };
    struct OtherBranchHead {
        kelvane::GitRef ref;
        std::string headRef;  // the commit id
        friend bool operator==(const OtherBranchHead&, const OtherBranchHead&) = default;
    };
    struct PastCommit {
        std::string ref;  // the commit id
        friend bool operator==(const PastCommit&, const PastCommit&) = default;
    };

    std::variant<Stash, CurrentBranchHead, OtherBranchHead, PastCommit> value;

    friend bool operator==(const CommitContext&, const CommitContext&) = default;
};

}  // namespace nemora
