#pragma once

#include "Core/Domain/CommitDisplayPayload.h"

#include <kelvane/Models/Commit.h>

#include <memory>
#include <string>

namespace nemora {

// One row of the commit table. The commit is shared, so rebuilding the rows
// after a display change copies no commit; rows compare the commit by id.
struct CommitTableRow {
    std::shared_ptr<const kelvane::Commit> commit;
    CommitDisplayPayload payload;
    // The commit carries the current branch, or is the detached HEAD.
    bool isCurrent = false;

    // The commit id, also the row's identity in the table.
    const std::string& id() const { return commit->id; }

    friend bool operator==(const CommitTableRow& a, const CommitTableRow& b) {
        return a.id() == b.id() && a.payload == b.payload && a.isCurrent == b.isCurrent;
    }
};

}  // namespace nemora
