/*
 * Answers push, fetch, pull and the other remote requests by throwing NotBuiltYet with the
 * operation's name. The throw comes before any command, so no remote is contacted and no argument
 * is looked at.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

void GitRepository::push(const std::optional<std::string>&, const std::optional<std::string>&, bool, bool) {
    throw NotBuiltYet("push");
}

void GitRepository::deleteRemoteBranch(const std::string&) {
    throw NotBuiltYet("deleteRemoteBranch");
}

void GitRepository::fetch(const std::optional<std::string>&, bool) {
    throw NotBuiltYet("fetch");
}

void GitRepository::pull(const std::optional<std::string>&, const std::optional<std::string>&) {
    throw NotBuiltYet("pull");
}

void GitRepository::addRemote(const std::string&, const std::string&, const std::filesystem::path&) {
    throw NotBuiltYet("addRemote");
}

}  // namespace kelvane
