#pragma once

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nemora {

// What the file menu of a commit's file needs from the commit detail: the
// repository folder, whether the commit is a stash entry, applying one file
// of that stash, and the reveal and open counts.
class CommittedFileMenuModel {
public:
    virtual ~CommittedFileMenuModel() = default;

    // Absent while the detail shows no repository.
    virtual std::optional<std::filesystem::path> repoURL() const = 0;
    // False when no commit is selected.
    virtual bool isStashCommit() const = 0;
    // Applies one file of the selected stash to the working copy; shows its
    // own failures and does nothing without a matching stash.
    virtual QCoro::Task<void> applyStashFile(std::string path) = 0;
    virtual void trackFinderReveal(std::int64_t fileCount) = 0;
    virtual void trackExternalEditorOpened(std::int64_t fileCount) = 0;
};

}  // namespace nemora
