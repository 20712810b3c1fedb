#include <kelvane/WorkingTree/WorkingTreeReader.h>

#include <kelvane/GitIndexReader/GitIndexReader.h>

#include <kelvane/GitCommand/GitError.h>

namespace kelvane {

WorkingTreeReader::WorkingTreeReader(std::filesystem::path repoURL, std::shared_ptr<GitCommandable> commandRunner,
                                     std::shared_ptr<const WorkingTreeParserProtocol> workingTreeParser,
                                     std::shared_ptr<ObjectCacheProtocol> cache,
                                     std::shared_ptr<GitIndexReaderProtocol> indexReader)
    : WorkingTreeReader(repoURL, IndexFileIdentity::indexFileOf(repoURL), std::move(commandRunner),
                        std::move(workingTreeParser), std::move(cache), std::move(indexReader)) {}

WorkingTreeReader::WorkingTreeReader(std::filesystem::path repoURL, std::filesystem::path indexFile,
                                     std::shared_ptr<GitCommandable> commandRunner,
                                     std::shared_ptr<const WorkingTreeParserProtocol> workingTreeParser,
                                     std::shared_ptr<ObjectCacheProtocol> cache,
                                     std::shared_ptr<GitIndexReaderProtocol> indexReader)
    : repoURL_(std::move(repoURL)),
      indexPath_(std::move(indexFile)),
      commandRunner_(std::move(commandRunner)),
      workingTreeParser_(std::move(workingTreeParser)),
      cache_(std::move(cache)),
      indexReader_(std::move(indexReader)) {}

std::shared_ptr<const GitIndexSnapshot> WorkingTreeReader::currentCachedSnapshot() {
    auto cached = cache_->get<CachedListing>(CacheKey::indexSnapshot(indexPath_));
    if (!cached) return nullptr;
    const auto now = IndexFileIdentity::of(indexPath_);
    if (!now || *now != cached->indexFile) return nullptr;
    return cached->snapshot;
}

std::shared_ptr<const GitIndexSnapshot> WorkingTreeReader::indexSnapshot(const base::CancellationToken& token) {
    if (auto cached = currentCachedSnapshot()) return cached;
    const std::uint64_t startedAt = generation_.load();
    // Taken before the listing: a write after this point gives the file a new
    // identity, so the listing it may have missed is read again.
    const auto indexFile = IndexFileIdentity::of(indexPath_);
    auto snapshot = std::make_shared<const GitIndexSnapshot>(indexReader_->readIndex(indexPath_, token));
    if (!indexFile) return snapshot;
    // A listing that began before an invalidation may show the index as it
    // was before the write; it is returned but never kept.
    std::lock_guard lock(storeMutex_);
    if (generation_.load() == startedAt) {
        const std::int64_t size = ObjectCacheProtocol::estimatedSizeOf(*snapshot);
        auto entry = std::make_shared<const CachedListing>(CachedListing{snapshot, *indexFile});
        cache_->setObject(CacheKey::indexSnapshot(indexPath_), CachedObject{entry, typeid(CachedListing), size});
    }
    return snapshot;
}

bool WorkingTreeReader::indexContains(const std::string& path, const base::CancellationToken& token) {
    if (auto cached = currentCachedSnapshot()) return cached->contains(path);
    // Listing the whole index to test one path costs as much as the index is large.
    CommandResult result = commandRunner_->run(GitCommand::LsFilesStaged{path}, token);
    if (result.exitCode != 0) return false;
    for (const IndexEntry& entry : GitIndexReader::parseIndexFromLsFilesStage(result.standardOutput)) {
        if (entry.path == path) return true;
    }
    return false;
}

std::optional<IndexEntry> WorkingTreeReader::indexEntry(const std::string& path, const base::CancellationToken& token) {
    if (auto cached = currentCachedSnapshot()) {
        if (!cached->contains(path)) return std::nullopt;
        return cached->entriesByPath.at(path);
    }
    CommandResult result = commandRunner_->run(GitCommand::LsFilesStaged{path}, token);
    // A failed listing must not read as a path the index lacks.
    if (result.exitCode != 0) throw GitError::workingTreeStatusFailed().because(result);
    std::optional<IndexEntry> found;
    // A conflicted path is listed once per stage; the last one stands, as in a snapshot.
    for (IndexEntry& entry : GitIndexReader::parseIndexFromLsFilesStage(result.standardOutput)) {
        if (entry.path == path) found = std::move(entry);
    }
    return found;
}

WorkingTreeStatus WorkingTreeReader::workingTreeStatus(const base::CancellationToken& token) {
    CommandResult result = commandRunner_->run(GitCommand::Status{true}, token);
    if (result.exitCode != 0) throw GitError::workingTreeStatusFailed().because(result);
    return workingTreeParser_->parseStatusOutput(result.standardOutput);
}

void WorkingTreeReader::invalidateIndexCache() {
    std::lock_guard lock(storeMutex_);
    generation_.fetch_add(1);
    cache_->remove(CacheKey::indexSnapshot(indexPath_));
}

}  // namespace kelvane
