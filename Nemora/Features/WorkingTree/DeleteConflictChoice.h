#pragma once

namespace nemora {

// The user's answer to the modify/delete conflict question.
enum class DeleteConflictChoice { keepModified, deleteFile, keepBase, cancel };

}  // namespace nemora
