/*
 * Compares a branch's commits before and after a rebase and keeps the result only when something
 * differs. make() asks the engine for a range diff, and the filters then pick entries from it by
 * kind of change.
 */
#include "Core/Git/RebaseSummary.h"

#include "Core/Git/EngineClient.h"

#include <algorithm>

namespace nemora {

namespace {

using Change = kelvane::RangeDiffEntry::Change;

// Returns copies in their original order, leaving the full list untouched.
std::vector<kelvane::RangeDiffEntry> entriesOf(const std::vector<kelvane::RangeDiffEntry>& entries, Change change) {
    std::vector<kelvane::RangeDiffEntry> result;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(result),
                 [change](const auto& entry) { return entry.change == change; });
    return result;
}

}  // namespace

std::vector<kelvane::RangeDiffEntry> RebaseSummary::changed() const { return entriesOf(entries, Change::modified); }

std::vector<kelvane::RangeDiffEntry> RebaseSummary::dropped() const { return entriesOf(entries, Change::removed); }

bool RebaseSummary::needsReview() const {
    // Tests for anything but unchanged, which is broader than changed() and dropped() together;
    // with no entries it is false.
    return std::any_of(entries.begin(), entries.end(),
                       [](const auto& entry) { return entry.change != Change::unchanged; });
}

QCoro::Task<std::optional<RebaseSummary>> RebaseSummary::make(
    RebaseRange range, std::shared_ptr<kelvane::GitRepositoryProtocol> repository) {
    constexpr std::int64_t creationFactor = 100;
    const EngineClient engine(repository, nullptr);
    RebaseSummary summary;
    try {
        // HEAD is resolved when the call runs, so it must already be at the rebased tip, while the
        // range still holds the old one.
        summary.entries = co_await engine.call(&kelvane::HistoryReadable::rangeDiff, range.onto, range.originalHead,
                                               std::string("HEAD"), creationFactor, true);
    } catch (...) {
        co_return std::nullopt;
    }
    // None therefore means either a failed diff or nothing to look at; callers cannot tell which.
    if (!summary.needsReview()) co_return std::nullopt;
    // The id is random, so two summaries of the same range get different ones.
    summary.id = QUuid::createUuid();
    co_return summary;
}

}  // namespace nemora
