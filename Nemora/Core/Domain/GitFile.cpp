/*
 * Derives a row's id, path and change type from its kind and its shared payload. The kind picks
 * the id suffix and the working-tree side to read.
 */
#include "Core/Domain/GitFile.h"

namespace nemora {

namespace {

std::string_view idSuffix(GitFile::Case kind) {
    switch (kind) {
    case GitFile::Case::committed: return "::committed";
    case GitFile::Case::staged: return "::staged";
    case GitFile::Case::unstaged: return "::unstaged";
    }
    return {};
}

}  // namespace

std::string GitFile::id() const {
    std::string result = path();
    result += idSuffix(kind_);
    return result;
}

bool GitFile::hasId(std::string_view value) const {
    const std::string& own = path();
    const std::string_view suffix = idSuffix(kind_);
    // With the sizes equal, path and suffix meet without gap or overlap, so this compares the
    // whole id: "a::staged" must have 1 + 8 characters.
    return value.size() == own.size() + suffix.size() && value.starts_with(own) && value.ends_with(suffix);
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
