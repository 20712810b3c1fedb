#pragma once

#include "Core/Git/RebaseRange.h"

#include <kelvane/Models/RangeDiffEntry.h>

#include <QUuid>

#include <vector>

namespace nemora {

// What a finished rebase did to its commits, as git's range-diff shows it.
// Each summary is new (its own id), so two summaries of one range differ.
struct RebaseSummary {
    QUuid id;
    std::vector<kelvane::RangeDiffEntry> entries;

    // Kept with a different patch.
    std::vector<kelvane::RangeDiffEntry> changed() const;
    // Gone after the rebase (e.g. already in the target).
    std::vector<kelvane::RangeDiffEntry> dropped() const;
    bool needsReview() const;

    // None when the range-diff fails or every patch stayed the same.
    static QCoro::Task<std::optional<RebaseSummary>> make(RebaseRange range,
                                                          std::shared_ptr<kelvane::GitRepositoryProtocol> repository);

    friend bool operator==(const RebaseSummary&, const RebaseSummary&) = default;
};

}  // namespace nemora
