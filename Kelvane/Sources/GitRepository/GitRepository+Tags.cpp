/*
 * Answers the ref listing and tag requests by throwing NotBuiltYet with the operation's name. The
 * two getters throw as well, so a caller cannot mistake the refusal for a repository without refs
 * or a remote without tags. Nothing is created, moved, deleted or pushed.
 */
#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

RefsByCommit GitRepository::getRefs() {
    throw NotBuiltYet("getRefs");
}

std::unordered_set<std::string> GitRepository::getRemoteTagNames(const std::string&) {
    throw NotBuiltYet("getRemoteTagNames");
}

void GitRepository::createTag(const std::string&, const std::string&, const std::optional<std::string>&) {
    throw NotBuiltYet("createTag");
}

void GitRepository::deleteTag(const std::string&) {
    throw NotBuiltYet("deleteTag");
}

void GitRepository::deleteRemoteTag(const std::string&, const std::string&) {
    throw NotBuiltYet("deleteRemoteTag");
}

void GitRepository::pushTag(const std::string&, const std::string&, bool) {
    throw NotBuiltYet("pushTag");
}

void GitRepository::moveTag(const std::string&, const std::string&) {
    throw NotBuiltYet("moveTag");
}

}  // namespace kelvane
