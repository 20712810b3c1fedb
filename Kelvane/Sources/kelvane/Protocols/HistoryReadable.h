/*
 * Answers questions that span several commits, for callers that need only this slice of
 * GitRepositoryProtocol.
 */
#pragma once

#include <kelvane/Models/Commit.h>
#include <kelvane/Models/RangeDiffEntry.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class HistoryReadable {
public:
    virtual ~HistoryReadable() = default;

    // None is a normal answer: unrelated histories share no ancestor.
    virtual std::optional<std::string> mergeBase(const std::string& first, const std::string& second) = 0;
    virtual std::vector<Commit> fileHistory(const std::string& path, const std::string& range, std::int64_t limit) = 0;
    // One `base` serves both tips, so the two series are compared from the same starting point.
    virtual std::vector<RangeDiffEntry> rangeDiff(const std::string& base, const std::string& oldTip,
                                                  const std::string& newTip, std::optional<std::int64_t> creationFactor,
                                                  bool includePatches) = 0;
};

}  // namespace kelvane
