#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class StagingWritable {
public:
    virtual ~StagingWritable() = default;

    virtual void stageFile(const std::string& path) = 0;
    virtual void stageFiles(const std::vector<std::string>& paths) = 0;
    // Sets the executable bit of a staged file's entry: where core.fileMode
    // is off, staging takes the mode the index held before, not the file's.
    virtual void setStagedExecutable(const std::string& path, bool executable) = 0;
    virtual void stageAllFiles() = 0;
    virtual void unstageFile(const std::string& path) = 0;
    virtual void unstageFiles(const std::vector<std::string>& paths) = 0;
    virtual void unstageAllFiles() = 0;
    virtual void stageHunk(const DiffHunk& hunk, const WorkingTreeFile& file) = 0;
    virtual void unstageHunk(const DiffHunk& hunk, const WorkingTreeFile& file) = 0;
    // `lineIndex` is the line's position in `hunk.lines`.
    virtual void stageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum,
                           const DiffHunk& hunk, const WorkingTreeFile& file) = 0;
    virtual void unstageLine(std::int64_t lineIndex, std::optional<std::int64_t> oldNum, std::optional<std::int64_t> newNum,
                             const DiffHunk& hunk, const WorkingTreeFile& file) = 0;
};

}  // namespace kelvane
