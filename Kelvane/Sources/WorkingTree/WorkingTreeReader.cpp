/*
 * Answers questions about a repository's index and status, from a cached index snapshot where
 * there is one and otherwise by reading the index or running git. indexSnapshot fills the cache,
 * indexContains only profits from it, and workingTreeStatus runs git each time. A generation
 * counter and a mutex keep invalidateIndexCache and a read under way from leaving an old snapshot
 * in the cache.
 */
#include "WorkingTree/WorkingTreeReader.h"

#include "GitIndexReader/GitIndexReader.h"

#include "GitCommand/GitError.h"

namespace kelvane {

// `indexURL_` is built from the member, since the parameter has been moved from; `repoURL_` must
// therefore be declared before it.
WorkingTreeReader::WorkingTreeReader(std::filesystem::path repoURL, std::shared_ptr<GitCommandable> commandRunner,
                                     std::shared_ptr<const WorkingTreeParserProtocol> workingTreeParser,
                                     std::shared_ptr<ObjectCacheProtocol> cache,
                                     std::shared_ptr<GitIndexReaderProtocol> indexReader)
    : repoURL_(std::move(repoURL)),
      indexURL_(repoURL_ / ".git" / "index"),
      commandRunner_(std::move(commandRunner)),
      workingTreeParser_(std::move(workingTreeParser)),
      cache_(std::move(cache)),
      indexReader_(std::move(indexReader)) {}

std::shared_ptr<const GitIndexSnapshot> WorkingTreeReader::indexSnapshot(const CancellationToken& token) {
    const CacheKey key = CacheKey::indexSnapshot(indexURL_);
    if (auto cached = cache_->get<GitIndexSnapshot>(key)) return cached;
    // Taken before the read, so that an invalidation at any point during it shows.
    const std::uint64_t startedAt = generation_.load();
    auto snapshot = std::make_shared<const GitIndexSnapshot>(indexReader_->readIndex(indexURL_, token));
    // A listing that began before an invalidation may show the index as it
    // was before the write; it is returned but never kept.
    std::lock_guard lock(storeMutex_);
    // The check and the store share one lock with the invalidation; otherwise its removal could
    // fall between them and the old snapshot be stored afterwards.
    if (generation_.load() == startedAt) cache_->setShared(key, snapshot);
    return snapshot;
}

bool WorkingTreeReader::indexContains(const std::string& path, const CancellationToken& token) {
    if (auto cached = cache_->get<GitIndexSnapshot>(CacheKey::indexSnapshot(indexURL_))) return cached->contains(path);
    // Listing the whole index to test one path costs as much as the index is large.
    CommandResult result = commandRunner_->run(GitCommand::LsFilesStaged{path}, token);
    // A failed command counts as "not in the index", not as an error.
    if (result.exitCode != 0) return false;
    // Git can list the files under a folder given as path, so only an exact match counts.
    for (const IndexEntry& entry : GitIndexReader::parseIndexFromLsFilesStage(result.standardOutput)) {
        if (entry.path == path) return true;
    }
    return false;
}

WorkingTreeStatus WorkingTreeReader::workingTreeStatus(const CancellationToken& token) {
    CommandResult result = commandRunner_->run(GitCommand::Status{true}, token);
    if (result.exitCode != 0) throw GitError::workingTreeStatusFailed();
    return workingTreeParser_->parseStatusOutput(result.standardOutput);
}

void WorkingTreeReader::invalidateIndexCache() {
    std::lock_guard lock(storeMutex_);
    generation_.fetch_add(1);
    cache_->remove(CacheKey::indexSnapshot(indexURL_));
}

}  // namespace kelvane
