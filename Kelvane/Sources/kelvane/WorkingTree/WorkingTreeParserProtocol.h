#pragma once

#include <kelvane/Models/CommittedFile.h>
#include <kelvane/Models/WorkingTreeStatus.h>

#include <string_view>

namespace kelvane {

// The parser of porcelain status and name-status listings, as the working-tree
// reader and the repository hold it. Implementations never fail: malformed
// records are skipped. Calls may come from any thread.
class WorkingTreeParserProtocol {
public:
    virtual ~WorkingTreeParserProtocol() = default;

    // Output of "status --porcelain=v1 -z -uall --find-renames ...".
    virtual WorkingTreeStatus parseStatusOutput(std::string_view output) const = 0;
    // Output of "show -z -M --diff-merges=first-parent --name-status --pretty= <commit>".
    virtual CommittedFiles parseFilesNullDelimited(std::string_view output) const = 0;
    // Output of "stash show --include-untracked --name-status --find-renames <stash>".
    virtual CommittedFiles parseFilesNewlineDelimited(std::string_view output) const = 0;
};

}  // namespace kelvane
