/*
 * Derives the conflict's kind from presence alone: a file only ours has was deleted by them.
 */
#include "Core/Domain/Conflict/ConflictKind.h"

namespace nemora {

ConflictKind conflictKindFrom(bool oursExists, bool theirsExists) {
    if (oursExists) return theirsExists ? ConflictKind::content : ConflictKind::deletedByThem;
    return theirsExists ? ConflictKind::deletedByUs : ConflictKind::bothDeleted;
}

}  // namespace nemora
