#pragma once

#include <kelvane/WorkingTree/WorkingTreeParserProtocol.h>

#include <optional>
#include <string_view>

namespace kelvane {

// Reads git's porcelain v1 status (NUL-separated) and its name-status
// listings. Stateless, so one instance may serve several threads at once.
class WorkingTreeParser : public WorkingTreeParserProtocol {
public:
    WorkingTreeStatus parseStatusOutput(std::string_view output) const override;
    CommittedFiles parseFilesNullDelimited(std::string_view output) const override;
    CommittedFiles parseFilesNewlineDelimited(std::string_view output) const override;

    // One status letter: "M" and "T" (a type change), "A", "D", "R"/"C" (a
    // rename with no previous path), "U"; anything else is none.
    static std::optional<GitChangeType> mapSimpleStatusCode(std::string_view code);
};

}  // namespace kelvane
