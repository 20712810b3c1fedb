#pragma once

#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace nemora {

// The commits that delimit a rebase: the branch tip before it and the commit
// it goes onto.
struct RebaseRange {
    std::string originalHead;
    std::string onto;

    friend bool operator==(const RebaseRange&, const RebaseRange&) = default;
};

// Taken before a rebase starts: the tips of `branch` (absent: HEAD) and of
// `onto`. None when either does not resolve; never throws.
QCoro::Task<std::optional<RebaseRange>> rebaseRange(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                                                    std::optional<std::string> branch, std::string onto);

// Read from the state of a stopped rebase; none outside a rebase or when the
// state lacks either commit. Never throws.
QCoro::Task<std::optional<RebaseRange>> rebaseInProgressRange(
    std::shared_ptr<kelvane::GitRepositoryProtocol> repository);

}  // namespace nemora
