#include "GitRepository/GitRepository.h"

#include "GitRepository/NotBuiltYet.h"

namespace kelvane {

void GitRepository::discardFile(const std::string&) {
    throw NotBuiltYet("discardFile");
}

void GitRepository::discardAllFiles() {
    throw NotBuiltYet("discardAllFiles");
}

void GitRepository::discardHunk(const DiffHunk&, const WorkingTreeFile&) {
    throw NotBuiltYet("discardHunk");
}

void GitRepository::discardUnstagedChanges() {
    throw NotBuiltYet("discardUnstagedChanges");
}

}  // namespace kelvane
