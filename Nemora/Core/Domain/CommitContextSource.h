#pragma once

#include <kelvane/Models/GitRef.h>

#include <variant>

namespace nemora {

// Where a commit's menu was opened: a branch chip (with its ref) or the row.
struct CommitContextSource {
    struct BranchChip {
        kelvane::GitRef ref;
        friend bool operator==(const BranchChip&, const BranchChip&) = default;
    };
    struct CommitRow {
        friend bool operator==(const CommitRow&, const CommitRow&) = default;
    };

    std::variant<BranchChip, CommitRow> value;

    friend bool operator==(const CommitContextSource&, const CommitContextSource&) = default;
};

}  // namespace nemora
