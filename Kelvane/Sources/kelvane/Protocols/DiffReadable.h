#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/GitIndexReader/FileMode.h>
#include <kelvane/Models/FileModeChange.h>
#include <kelvane/Models/LineStats.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class DiffReadable {
public:
    virtual ~DiffReadable() = default;

    // `previousPath`: where a renamed or copied file came from, so that git
    // pairs the two and shows what changed rather than a whole new file.
    virtual std::vector<DiffHunk> getFileDiff(const std::string& commitId, const std::string& path,
                                              const std::optional<std::string>& previousPath) = 0;
    virtual std::vector<DiffHunk> getUnstagedDiff(const WorkingTreeFile& file) = 0;
    // The mode change of `path` (renamed or copied from `previousPath`): in
    // `commitId` against its first parent, else in the index against HEAD
    // (`staged`) or in the working tree against the index. None when its mode
    // stayed, or it was added or deleted.
    virtual std::optional<FileModeChange> getModeChange(const std::string& path,
                                                        const std::optional<std::string>& previousPath,
                                                        const std::optional<std::string>& commitId, bool staged) = 0;
    virtual std::vector<DiffHunk> getStagedDiff(const WorkingTreeFile& file) = 0;
    virtual std::string getRawStagedDiff() = 0;
    virtual LineStats getLineStats(const std::optional<std::string>& commitId) = 0;
    virtual std::string getFileContent(const std::string& path, const std::string& ref) = 0;
    // Stage 0 to 3 of `path` in the index (1 base, 2 ours, 3 theirs while a
    // merge is stopped) byte for byte, as the blob holds it; none when the
    // index has no such stage of the path.
    virtual std::optional<std::string> readIndexStage(const std::string& path, std::int64_t stage) = 0;
    // The same stage as a checkout would write it to the working tree:
    // through the path's filters, line-ending and encoding settings.
    virtual std::optional<std::string> readIndexStageForWorkingTree(const std::string& path, std::int64_t stage) = 0;
    // The mode of that stage (a regular or executable file, a link); none
    // when the index has no such stage of the path.
    virtual std::optional<FileMode> readIndexStageMode(const std::string& path, std::int64_t stage) = 0;
    // The blob of `path` in `commitId` byte for byte (no filters, no text
    // repair); none when the commit has no file at that path.
    virtual std::optional<std::string> readBlob(const std::string& commitId, const std::string& path) = 0;
};

}  // namespace kelvane
