#pragma once

#include <kelvane/GitCommand/GitCommandable.h>
#include <kelvane/GitIndexReader/GitIndexReaderProtocol.h>
#include <kelvane/GitIndexReader/IndexFileIdentity.h>
#include <kelvane/ObjectCache/ObjectCacheProtocol.h>
#include <kelvane/WorkingTree/WorkingTreeParserProtocol.h>
#include <kelvane/WorkingTree/WorkingTreeReaderProtocol.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace kelvane {

// Runs git's status through the parser and serves the index snapshot through
// the object cache. Safe from any thread: two concurrent misses both list the
// index, and a listing that overlapped an invalidation is not cached. A cached
// listing is trusted only while the index file is the one it was read from,
// since git run outside the application (a terminal) changes nothing else.
class WorkingTreeReader final : public WorkingTreeReaderProtocol {
public:
    // The index file is the one git uses for the work tree at `repoURL`
    // (IndexFileIdentity::indexFileOf).
    WorkingTreeReader(std::filesystem::path repoURL, std::shared_ptr<GitCommandable> commandRunner,
                      std::shared_ptr<const WorkingTreeParserProtocol> workingTreeParser,
                      std::shared_ptr<ObjectCacheProtocol> cache, std::shared_ptr<GitIndexReaderProtocol> indexReader);
    // With the index file named: a repository whose git folder is given to git.
    WorkingTreeReader(std::filesystem::path repoURL, std::filesystem::path indexFile,
                      std::shared_ptr<GitCommandable> commandRunner,
                      std::shared_ptr<const WorkingTreeParserProtocol> workingTreeParser,
                      std::shared_ptr<ObjectCacheProtocol> cache, std::shared_ptr<GitIndexReaderProtocol> indexReader);

    using WorkingTreeReaderProtocol::indexContains;
    using WorkingTreeReaderProtocol::indexEntry;
    using WorkingTreeReaderProtocol::indexSnapshot;
    using WorkingTreeReaderProtocol::workingTreeStatus;

    std::shared_ptr<const GitIndexSnapshot> indexSnapshot(const base::CancellationToken& token) override;
    bool indexContains(const std::string& path, const base::CancellationToken& token) override;
    std::optional<IndexEntry> indexEntry(const std::string& path, const base::CancellationToken& token) override;
    WorkingTreeStatus workingTreeStatus(const base::CancellationToken& token) override;
    void invalidateIndexCache() override;

    // The index file: it names the cache entry, and its identity tells
    // whether the cached listing still holds (git itself finds the index).
    const std::filesystem::path& indexPath() const { return indexPath_; }

private:
    // What the cache holds: the listing and the index file it was read from.
    struct CachedListing {
        std::shared_ptr<const GitIndexSnapshot> snapshot;
        IndexFileIdentity indexFile;
    };

    // The cached listing when the index file has not changed since it was read.
    std::shared_ptr<const GitIndexSnapshot> currentCachedSnapshot();

    const std::filesystem::path repoURL_;
    const std::filesystem::path indexPath_;
    const std::shared_ptr<GitCommandable> commandRunner_;
    const std::shared_ptr<const WorkingTreeParserProtocol> workingTreeParser_;
    const std::shared_ptr<ObjectCacheProtocol> cache_;
    const std::shared_ptr<GitIndexReaderProtocol> indexReader_;
    // Counts invalidations; a store checks it under the mutex.
    std::atomic<std::uint64_t> generation_{0};
    std::mutex storeMutex_;
};

}  // namespace kelvane
