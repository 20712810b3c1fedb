#pragma once

#include <kelvane/ObjectCache/ObjectCacheProtocol.h>

#include <chrono>
#include <list>
#include <mutex>
#include <unordered_map>

namespace kelvane {

// A least-recently-used cache bounded by the number of entries and by the
// sum of their estimated sizes. One mutex guards everything, so counters,
// entries and the use order always change together.
class ObjectCache final : public ObjectCacheProtocol {
public:
    static constexpr std::int64_t defaultMaxObjects = 5000;
    static constexpr std::int64_t defaultMaxMemory = 200'000'000;

    explicit ObjectCache(std::int64_t maxObjects = defaultMaxObjects, std::int64_t maxMemory = defaultMaxMemory);

    void remove(const CacheKey& key) override;
    bool contains(const CacheKey& key) override;
    void clear() override;
    void clear(const std::function<bool(const CacheKey&)>& predicate) override;
    CacheStats stats() override;

    std::optional<CachedObject> getObject(const CacheKey& key) override;
    void setObject(const CacheKey& key, CachedObject object) override;

    std::int64_t maxObjects() const { return maxObjects_; }
    std::int64_t maxMemory() const { return maxMemory_; }

private:
    struct Entry {
        CachedObject value;
        std::chrono::steady_clock::time_point lastAccessed;
        std::list<CacheKey>::iterator orderPosition;
    };

    void removeLocked(std::unordered_map<CacheKey, Entry>::iterator found);
    void evictLocked();

    const std::int64_t maxObjects_;
    const std::int64_t maxMemory_;

    std::mutex mutex_;
    std::unordered_map<CacheKey, Entry> storage_;
    // Least recently used first; holds exactly the keys of `storage_`.
    std::list<CacheKey> accessOrder_;
    std::int64_t hitCount_ = 0;
    std::int64_t missCount_ = 0;
    std::int64_t evictionCount_ = 0;
    std::int64_t currentMemoryUsage_ = 0;
};

}  // namespace kelvane
