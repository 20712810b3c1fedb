#pragma once

namespace nemora {

// How a modify/delete conflict is settled: the surviving side's file, no
// file, or the common base's version.
enum class DeleteConflictChoice { keepModified, deleteFile, keepBase };

}  // namespace nemora
