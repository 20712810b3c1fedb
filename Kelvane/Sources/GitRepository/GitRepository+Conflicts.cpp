/*
 * Each of these members for conflicts and operations in progress throws NotBuiltYet with its own
 * name. The queries never return an empty value that could pass for "no conflict" or "no rebase",
 * and abort, continue and skip throw before they change the repository, so callers must be ready
 * for the exception.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

std::unordered_set<std::string> GitRepository::getConflictedFiles() {
    throw NotBuiltYet("getConflictedFiles");
}

std::optional<ConflictOperation> GitRepository::conflictOperation() {
    throw NotBuiltYet("conflictOperation");
}

std::optional<std::string> GitRepository::theirsCommitHash() {
    throw NotBuiltYet("theirsCommitHash");
}

std::optional<std::string> GitRepository::theirsBranchName() {
    throw NotBuiltYet("theirsBranchName");
}

std::optional<std::string> GitRepository::rebaseHeadName() {
    throw NotBuiltYet("rebaseHeadName");
}

std::optional<std::string> GitRepository::rebaseOnto() {
    throw NotBuiltYet("rebaseOnto");
}

std::optional<std::string> GitRepository::rebaseOriginalHead() {
    throw NotBuiltYet("rebaseOriginalHead");
}

void GitRepository::abortOperation() {
    throw NotBuiltYet("abortOperation");
}

void GitRepository::continueOperation() {
    throw NotBuiltYet("continueOperation");
}

void GitRepository::skipOperation() {
    throw NotBuiltYet("skipOperation");
}

}  // namespace kelvane
