#pragma once

namespace nemora {

// What each side of a stopped merge did to a conflicted path.
enum class ConflictKind {
    content,        // both sides have the file
    deletedByUs,    // only their side has it
    deletedByThem,  // only our side has it
    bothDeleted,    // neither side has it
};

ConflictKind conflictKindFrom(bool oursExists, bool theirsExists);

}  // namespace nemora
