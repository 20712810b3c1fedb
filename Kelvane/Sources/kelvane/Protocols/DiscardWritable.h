#pragma once

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/NestedRepositoryHead.h>
#include <kelvane/Models/StagedEntry.h>
#include <kelvane/Models/WorkingTreeFile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class DiscardWritable {
public:
    virtual ~DiscardWritable() = default;

    virtual void discardFile(const std::string& path) = 0;
    virtual void discardAllFiles() = 0;
    virtual void discardHunk(const DiffHunk& hunk, const WorkingTreeFile& file) = 0;
    virtual void discardUnstagedChanges() = 0;
    // Drops the staged and unstaged changes of one file: a file that HEAD does
    // not have leaves the index and the disk, any other is reset and restored.
    virtual void discardStagedFile(const std::string& path) = 0;

    // What the undo of a discard needs, kept where it costs no memory: the
    // files' bytes in git's object store (as a stash keeps them), found again
    // by their object ids. Ids are of the bytes on disk, without filters, in
    // the order of `paths`; `keep` writes the blobs, else they are only
    // computed (to tell whether a file still holds them).
    virtual std::vector<std::string> workingFileObjectIds(const std::vector<std::string>& paths, bool keep) = 0;
    // Replaces what is at `path` with a new file holding the blob, streamed
    // from git, with the permission bits `mode`. Folders on the way are made.
    virtual void writeBlobToWorkingFile(const std::string& objectId, const std::string& path,
                                        std::uint32_t mode) = 0;
    // The path's merged index entry; none when the index lacks it.
    virtual std::optional<StagedEntry> stagedEntry(const std::string& path) = 0;
    // Puts an entry read by stagedEntry back into the index.
    virtual void putStagedEntry(const std::string& path, const StagedEntry& entry) = 0;
    // The HEAD of the repository checked out at `path` (a submodule).
    virtual NestedRepositoryHead nestedRepositoryHead(const std::string& path) = 0;
    // Checks out the branch, or else the commit detached, in the repository
    // checked out at `path`.
    virtual void checkoutNestedRepository(const std::string& path, const NestedRepositoryHead& head) = 0;
};

}  // namespace kelvane
