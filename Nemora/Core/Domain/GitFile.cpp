#include "Core/Domain/GitFile.h"

namespace nemora {

std::string GitFile::id() const {
    switch (kind_) {
    case Case::committed: return path() + "::committed";
    case Case::staged: return path() + "::staged";
    case Case::unstaged: return path() + "::unstaged";
    }
    return path();
}

const std::string& GitFile::path() const {
    if (const auto* file = committedFile()) return file->path();
    return workingTreeFile()->path();
}

kelvane::GitChangeType GitFile::changeType() const {
    if (const auto* file = committedFile()) return file->changeType;
    const auto& side = kind_ == Case::staged ? workingTreeFile()->staged() : workingTreeFile()->unstaged();
    return side.value_or(kelvane::GitChangeType::modified());
}

}  // namespace nemora
