#include "Features/ContextMenus/FileURL.h"

#include "Core/Domain/GitFile.h"
#include "Features/ContextMenus/CommittedFileMenuModel.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

namespace nemora {

namespace {

std::optional<std::filesystem::path> under(const std::filesystem::path& folder, const GitFile& file) {
    if (folder.empty()) return std::nullopt;
    // Git paths are relative and use "/"; appending keeps a name with odd
    // characters intact.
    return folder / std::filesystem::path(file.path()).relative_path();
}

}  // namespace

std::optional<std::filesystem::path> fileURL(const WorkingTreeViewModel& model, const GitFile& file) {
    return under(model.repoURL(), file);
}

std::optional<std::filesystem::path> fileURL(const CommittedFileMenuModel& model, const GitFile& file) {
    const auto folder = model.repoURL();
    if (!folder) return std::nullopt;
    return under(*folder, file);
}

}  // namespace nemora
