#pragma once

namespace nemora {

// Which working-tree list has the keyboard focus; also each list's identity.
enum class FilesPanel { unstaged, staged };

}  // namespace nemora
