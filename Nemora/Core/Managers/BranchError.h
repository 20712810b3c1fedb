#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace nemora {

// Why a branch operation refused to act: git no longer holds what the user
// agreed to. Either way nothing was changed.
class BranchError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        notCurrent,              // HEAD is no longer on the branch named
        hasCommitsNotOnRemote,   // moving the branch to the remote one would drop its own commits
        movedSinceAsked,         // the branch is no longer at the commit the question showed
    };

    static BranchError notCurrent(std::string branch) { return BranchError(Case::notCurrent, std::move(branch), {}); }
    static BranchError hasCommitsNotOnRemote(std::string branch, std::string remoteBranch) {
        return BranchError(Case::hasCommitsNotOnRemote, std::move(branch), std::move(remoteBranch));
    }

    static BranchError movedSinceAsked(std::string branch) {
        return BranchError(Case::movedSinceAsked, std::move(branch), {});
    }

    Case kind() const { return kind_; }

    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

private:
    BranchError(Case kind, std::string branch, std::string remoteBranch);

    Case kind_;
    std::string branch_;
    std::string remoteBranch_;
};

}  // namespace nemora
