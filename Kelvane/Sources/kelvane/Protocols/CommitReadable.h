#pragma once

#include <kelvane/Models/Commit.h>
#include <kelvane/Models/CommittedFile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class CommitReadable {
public:
    virtual ~CommitReadable() = default;

    // Never none: a missing commit throws. The body keeps all its lines.
    virtual std::optional<Commit> getCommit(const std::string& revision) = 0;
    // Newest first; list entries carry only the first line of their body.
    virtual std::vector<Commit> getAllCommits(std::int64_t limit, const std::vector<std::string>& additionalRefs) = 0;
    virtual std::optional<std::string> getHEAD() = 0;
    virtual std::optional<std::string> getHEADBranch() = 0;
    virtual CommittedFiles getCommittedFiles(const std::string& commitId) = 0;
    virtual CommittedFiles getStashedFiles(const std::string& stashRef) = 0;
};

}  // namespace kelvane
