/*
 * Answers the status and ignore requests by throwing NotBuiltYet, before anything is read or
 * written.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

WorkingTreeStatus GitRepository::getWorkingTreeStatus() {
    throw NotBuiltYet("getWorkingTreeStatus");
}

void GitRepository::ignore(const std::string&) {
    throw NotBuiltYet("ignore");
}

}  // namespace kelvane
