#include "Core/Utilities/WorkingTreePath.h"

#include <stdexcept>

namespace nemora {

std::filesystem::path workingTreeFile(const std::filesystem::path& root, const std::string& relativePath) {
    const std::filesystem::path relative(relativePath);
    if (relativePath.empty() || relative.is_absolute()) {
        throw std::invalid_argument("not a path inside the working tree: " + relativePath);
    }
    for (const auto& component : relative) {
        if (component == "..") throw std::invalid_argument("not a path inside the working tree: " + relativePath);
    }
    return root / relative;
}

}  // namespace nemora
