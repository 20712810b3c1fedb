#pragma once

#include <kelvane/ObjectCache/CacheKey.h>
#include <kelvane/ObjectCache/CacheSizeEstimate.h>
#include <kelvane/ObjectCache/CacheStats.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

namespace kelvane {

// A cached value with its type erased, so the cache needs none of the model
// types it holds. The size is estimated once, by the caller of `set`.
struct CachedObject {
    std::shared_ptr<const void> object;
    std::type_index type = typeid(void);
    std::int64_t estimatedSize = 0;
};

// The cache of parsed git results of one repository. Every operation is
// safe from any thread and none throws.
class ObjectCacheProtocol {
public:
    virtual ~ObjectCacheProtocol() = default;

    // The value stored under `key` when it is a `T`, else null. A stored value
    // of another type still counts as a hit and still refreshes its use.
    template <typename T>
    std::shared_ptr<const T> get(const CacheKey& key) {
        std::optional<CachedObject> stored = getObject(key);
        if (!stored || stored->type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<const T>(stored->object);
    }

    // Stores `value` under `key`, replacing what was there.
    template <typename T>
    void set(const CacheKey& key, T value) {
        const std::int64_t size = estimatedSizeOf(value);
        setObject(key, CachedObject{std::make_shared<const T>(std::move(value)), typeid(T), size});
    }

    // Stores an already shared value, so later hits hand out the same object.
    template <typename T>
    void setShared(const CacheKey& key, std::shared_ptr<const T> value) {
        if (!value) return;
        const std::int64_t size = estimatedSizeOf(*value);
        setObject(key, CachedObject{std::move(value), typeid(T), size});
    }

    virtual void remove(const CacheKey& key) = 0;
    virtual bool contains(const CacheKey& key) = 0;
    virtual void clear() = 0;
    // Removes every key the predicate accepts. The predicate runs while the
    // cache is locked, so it must not call the cache.
    virtual void clear(const std::function<bool(const CacheKey&)>& predicate) = 0;
    virtual CacheStats stats() = 0;

    // The type-erased core of `get` and `set`.
    virtual std::optional<CachedObject> getObject(const CacheKey& key) = 0;
    virtual void setObject(const CacheKey& key, CachedObject object) = 0;

    template <typename T>
    static std::int64_t estimatedSizeOf(const T& value) {
        if constexpr (requires { { estimatedCacheSize(value) } -> std::convertible_to<std::int64_t>; }) {
            return estimatedCacheSize(value);
        } else {
            return defaultEstimatedCacheSize;
        }
    }
};

}  // namespace kelvane
