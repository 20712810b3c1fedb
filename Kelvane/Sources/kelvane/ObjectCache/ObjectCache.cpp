/*
 * Keeps type-erased values in a hash map beside a list of keys in order of use, where each map
 * entry remembers its key's list position. A hit or a replacement moves the key to the end of the
 * list, and an insertion then evicts from the front while a limit is exceeded. Operations on this
 * shared state take the mutex themselves; the two Locked helpers expect it to be held already.
 */
#include <kelvane/ObjectCache/ObjectCache.h>

#include <vector>

namespace kelvane {

ObjectCache::ObjectCache(std::int64_t maxObjects, std::int64_t maxMemory)
    : maxObjects_(maxObjects), maxMemory_(maxMemory) {}

std::optional<CachedObject> ObjectCache::getObject(const CacheKey& key) {
    std::lock_guard lock(mutex_);
    auto found = storage_.find(key);
    if (found == storage_.end()) {
        ++missCount_;
        return std::nullopt;
    }
    ++hitCount_;
    Entry& entry = found->second;
    // Relinks the existing node, so the stored iterator stays valid and nothing is allocated.
    accessOrder_.splice(accessOrder_.end(), accessOrder_, entry.orderPosition);
    entry.lastAccessed = std::chrono::steady_clock::now();
    return entry.value;
}

void ObjectCache::setObject(const CacheKey& key, CachedObject object) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    auto found = storage_.find(key);
    if (found != storage_.end()) {
        // A replacement never evicts, even when it grows past the limits.
        Entry& entry = found->second;
        // Only the difference counts: replacing size 300 with 500 adds 200.
        currentMemoryUsage_ += object.estimatedSize - entry.value.estimatedSize;
        entry.value = std::move(object);
        entry.lastAccessed = now;
        accessOrder_.splice(accessOrder_.end(), accessOrder_, entry.orderPosition);
        return;
    }
    // Read before the object is moved into its entry.
    const std::int64_t size = object.estimatedSize;
    auto position = accessOrder_.insert(accessOrder_.end(), key);
    try {
        storage_.emplace(key, Entry{std::move(object), now, position});
    } catch (...) {
        // Takes the key back out so that list and map still hold the same keys.
        accessOrder_.erase(position);
        throw;
    }
    currentMemoryUsage_ += size;
    evictLocked();
}

void ObjectCache::evictLocked() {
    // With a memory limit of 100 and sizes 40 and 50 stored, adding 30 gives 120; evicting the 40
    // leaves 80. The newest entry goes last, but it goes too if it alone exceeds the limit.
    while ((static_cast<std::int64_t>(storage_.size()) > maxObjects_ || currentMemoryUsage_ > maxMemory_) &&
           !accessOrder_.empty()) {
        removeLocked(storage_.find(accessOrder_.front()));
        ++evictionCount_;
    }
}

void ObjectCache::removeLocked(std::unordered_map<CacheKey, Entry>::iterator found) {
    // Size and list position are read from the entry, so the map erase must come last.
    currentMemoryUsage_ -= found->second.value.estimatedSize;
    accessOrder_.erase(found->second.orderPosition);
    storage_.erase(found);
}

void ObjectCache::remove(const CacheKey& key) {
    std::lock_guard lock(mutex_);
    auto found = storage_.find(key);
    if (found != storage_.end()) removeLocked(found);
}

bool ObjectCache::contains(const CacheKey& key) {
    std::lock_guard lock(mutex_);
    // Neither counts as a hit or miss nor refreshes the key's use.
    return storage_.contains(key);
}

void ObjectCache::clear() {
    std::lock_guard lock(mutex_);
    storage_.clear();
    accessOrder_.clear();
    // The hit, miss and eviction counters carry on across a clear.
    currentMemoryUsage_ = 0;
}

void ObjectCache::clear(const std::function<bool(const CacheKey&)>& predicate) {
    std::lock_guard lock(mutex_);
    // Keys are copied first because removal erases nodes of the list being walked.
    std::vector<CacheKey> doomed;
    for (const CacheKey& key : accessOrder_) {
        if (predicate(key)) doomed.push_back(key);
    }
    for (const CacheKey& key : doomed) removeLocked(storage_.find(key));
}

CacheStats ObjectCache::stats() {
    std::lock_guard lock(mutex_);
    return CacheStats{hitCount_, missCount_, evictionCount_, static_cast<std::int64_t>(storage_.size()),
                      currentMemoryUsage_};
}

}  // namespace kelvane
