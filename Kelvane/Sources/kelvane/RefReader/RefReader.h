#pragma once

#include <kelvane/GitCommand/GitCommandable.h>
#include <kelvane/ObjectCache/ObjectCacheProtocol.h>
#include <kelvane/RefReader/RefReaderProtocol.h>

#include <memory>
#include <string_view>

namespace kelvane {

// Answers ref questions by running git, keeping refs, HEAD and the stash list
// in the repository's cache until an operation drops them. Holds no state of
// its own, so it is safe from any thread; two callers that miss the cache at
// once both run git and the later store wins.
class RefReader final : public RefReaderProtocol {
public:
    RefReader(std::shared_ptr<GitCommandable> commandRunner, std::shared_ptr<ObjectCacheProtocol> cache);

    using RefReaderProtocol::getHEAD;
    using RefReaderProtocol::getHEADBranch;
    using RefReaderProtocol::getRefs;
    using RefReaderProtocol::getStashes;

    RefsByCommit getRefs(const base::CancellationToken& token) override;
    std::optional<std::string> getHEAD(const base::CancellationToken& token) override;
    std::optional<std::string> getHEADBranch(const base::CancellationToken& token) override;
    std::vector<Stash> getStashes(const base::CancellationToken& token) override;

    // "show-ref --dereference" output grouped as getRefs returns it.
    static RefsByCommit parseRefs(std::string_view output);
    // "stash list" output in the reader's format; bad lines are skipped.
    static std::vector<Stash> parseStashes(std::string_view output);

private:
    std::shared_ptr<GitCommandable> commandRunner_;
    std::shared_ptr<ObjectCacheProtocol> cache_;
};

}  // namespace kelvane
