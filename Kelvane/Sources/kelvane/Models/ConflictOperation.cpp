/*
 * Maps each operation in progress to the file git marks it with and to its command word.
 */
#include <kelvane/Models/ConflictOperation.h>

namespace kelvane {

std::string refFile(ConflictOperation operation) {
    switch (operation) {
    case ConflictOperation::merge: return ".git/MERGE_HEAD";
    case ConflictOperation::cherryPick: return ".git/CHERRY_PICK_HEAD";
    case ConflictOperation::revert: return ".git/REVERT_HEAD";
    case ConflictOperation::rebase: return ".git/REBASE_HEAD";
    }
    // The switch names every enumerator, so only a value outside the enum gets here; having no
    // default lets compilers warn about a new one.
    return {};
}

std::string operationWord(ConflictOperation operation) {
    switch (operation) {
    case ConflictOperation::merge: return "merge";
    case ConflictOperation::cherryPick: return "cherry-pick";
    case ConflictOperation::revert: return "revert";
    case ConflictOperation::rebase: return "rebase";
    }
    return {};
}

}  // namespace kelvane
