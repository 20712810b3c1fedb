/*
 * Answers which earlier path a change has, and puts a change into words for messages.
 */
#include <kelvane/Models/GitChangeType.h>

namespace kelvane {

std::optional<std::string> GitChangeType::previousPath() const {
    // A rename made with an empty path counts as having none, so callers don't receive an empty
    // string as a path.
    if (kind_ != Case::renamed || from_.empty()) return std::nullopt;
    return from_;
}

std::string describe(const GitChangeType& change) {
    switch (change.kind()) {
        case GitChangeType::Case::added: return "added";
        case GitChangeType::Case::modified: return "modified";
        case GitChangeType::Case::deleted: return "deleted";
        case GitChangeType::Case::renamed: return "renamed(from: " + change.renamedFrom() + ")";
        case GitChangeType::Case::untracked: return "untracked";
        case GitChangeType::Case::conflicted: return "conflicted";
    }
    // Reached only by a value outside the enum.
    return "unknown";
}

}  // namespace kelvane
