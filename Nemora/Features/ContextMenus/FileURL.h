#pragma once

#include <filesystem>
#include <optional>

namespace nemora {

class CommittedFileMenuModel;
class GitFile;
class WorkingTreeViewModel;

// Where a row's file lies on disk: the repository folder with the row's path
// appended; nothing while the model knows no folder.
std::optional<std::filesystem::path> fileURL(const WorkingTreeViewModel& model, const GitFile& file);
std::optional<std::filesystem::path> fileURL(const CommittedFileMenuModel& model, const GitFile& file);

}  // namespace nemora
