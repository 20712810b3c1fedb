/*
 * Stores shared texts in a hash map beside a list of their keys in order of use. A lookup passes
 * the result of key() to value(), and after a miss the newly built text goes to set() under that
 * same key. The map and the list hold the same keys, so an insertion or eviction touches both
 * under one lock.
 */
#include "Features/Diff/DiffTextCache.h"

#include <functional>
#include <string>
#include <utility>

namespace nemora {

namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

DiffTextCache::DiffTextCache(std::size_t limit) : limit_(limit) {}

DiffTextCache& DiffTextCache::shared() {
    static DiffTextCache cache(sharedLimit);
    return cache;
}

std::size_t DiffTextCache::key(const std::vector<kelvane::Segment>& runs, LineType lineType) {
    std::size_t hash = combine(0, static_cast<std::size_t>(lineType));
    for (const auto& run : runs) {
        // Text and flag both count, so equal words with different highlights normally get
        // different keys.
        hash = combine(hash, std::hash<std::string>{}(run.text));
        hash = combine(hash, run.isHighlighted ? 1u : 0u);
    }
    return hash;
}

DiffStyledTextRef DiffTextCache::value(std::size_t key, const std::vector<kelvane::Segment>& runs,
                                       LineType lineType) {
    std::lock_guard lock(mutex_);
    auto found = storage_.find(key);
    if (found == storage_.end() || !found->second.text->holds(runs, lineType)) return nullptr;
    // splice relinks the node without copying it, so the stored position stays valid.
    accessOrder_.splice(accessOrder_.end(), accessOrder_, found->second.position);
    return found->second.text;
}

void DiffTextCache::set(DiffStyledTextRef text, std::size_t key) {
    std::lock_guard lock(mutex_);
    auto found = storage_.find(key);
    if (found != storage_.end()) {
        found->second.text = std::move(text);
        accessOrder_.splice(accessOrder_.end(), accessOrder_, found->second.position);
        return;
    }
    accessOrder_.push_back(key);
    storage_.emplace(key, Entry{std::move(text), std::prev(accessOrder_.end())});
    // One eviction is enough, because a call adds at most one entry.
    if (storage_.size() > limit_ && !accessOrder_.empty()) {
        storage_.erase(accessOrder_.front());
        accessOrder_.pop_front();
    }
}

std::size_t DiffTextCache::size() const {
    std::lock_guard lock(mutex_);
    return storage_.size();
}

}  // namespace nemora
