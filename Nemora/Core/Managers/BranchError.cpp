/*
 * Builds the texts of a refused branch operation: the user's message is composed from the case and
 * the branch names, once for what() and again whenever errorDescription() is called, while the
 * analytics text is a fixed word per case that carries no branch name.
 */
#include "Core/Managers/BranchError.h"

#include "Core/Utilities/Localized.h"

#include <utility>

namespace nemora {

namespace {

QString branchErrorMessage(BranchError::Case kind, const std::string& branch, const std::string& remoteBranch) {
    switch (kind) {
    case BranchError::Case::notCurrent: return Localized(QStringLiteral("error.branch.notCurrent"), branch);
    case BranchError::Case::hasCommitsNotOnRemote:
        return Localized(QStringLiteral("error.branch.hasCommitsNotOnRemote"), branch, remoteBranch);
    case BranchError::Case::movedSinceAsked: return Localized(QStringLiteral("error.branch.movedSinceAsked"), branch);
    }
    return {};
}

}  // namespace

// The base is initialised before the members, so the message has read both names by the time they
// are moved away.
BranchError::BranchError(Case kind, std::string branch, std::string remoteBranch)
    : std::runtime_error(branchErrorMessage(kind, branch, remoteBranch).toStdString()),
      kind_(kind),
      branch_(std::move(branch)),
      remoteBranch_(std::move(remoteBranch)) {}

std::optional<QString> BranchError::errorDescription() const { return branchErrorMessage(kind_, branch_, remoteBranch_); }

QString BranchError::analyticsDescription() const {
    switch (kind_) {
    case Case::notCurrent: return QStringLiteral("branchNotCurrent");
    case Case::hasCommitsNotOnRemote: return QStringLiteral("branchHasCommitsNotOnRemote");
    case Case::movedSinceAsked: return QStringLiteral("branchMovedSinceAsked");
    }
    return {};
}

}  // namespace nemora
