#pragma once

#include <base/CancellationToken.h>
#include <kelvane/Models/Stash.h>
#include <kelvane/RefReader/RefsByCommit.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

// Reads refs, HEAD and stashes of one repository. A git run that exits
// non-zero gives the empty answer; errors of the runner pass through.
class RefReaderProtocol {
public:
    virtual ~RefReaderProtocol() = default;

    // Branches and tags grouped by commit: at each commit branches come first,
    // then tags by name; commits that carry only tags come last.
    virtual RefsByCommit getRefs(const base::CancellationToken& token) = 0;
    // The full id of the HEAD commit; none before the first commit.
    virtual std::optional<std::string> getHEAD(const base::CancellationToken& token) = 0;
    // The current branch; none when HEAD is detached. Never cached.
    virtual std::optional<std::string> getHEADBranch(const base::CancellationToken& token) = 0;
    // Newest first, as git lists them.
    virtual std::vector<Stash> getStashes(const base::CancellationToken& token) = 0;

    RefsByCommit getRefs() { return getRefs(base::CancellationToken::none()); }
    std::optional<std::string> getHEAD() { return getHEAD(base::CancellationToken::none()); }
    std::optional<std::string> getHEADBranch() { return getHEADBranch(base::CancellationToken::none()); }
    std::vector<Stash> getStashes() { return getStashes(base::CancellationToken::none()); }
};

}  // namespace kelvane
