#pragma once

#include "Core/Domain/Diff/DiffStyledText.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace nemora {

// A least-recently-used store of rendered row texts, safe from any thread, so
// that identical lines share one text object across rows and renders. Each
// lookup or insertion holds the lock on its own; two renders of the same line
// may both miss, and the later insertion wins.
class DiffTextCache {
public:
    using LineType = kelvane::DiffLine::LineType;

    static constexpr std::size_t sharedLimit = 5000;

    explicit DiffTextCache(std::size_t limit);
    DiffTextCache(const DiffTextCache&) = delete;
    DiffTextCache& operator=(const DiffTextCache&) = delete;

    // The process-wide cache of the renderer.
    static DiffTextCache& shared();

    static std::size_t key(const std::vector<kelvane::Segment>& runs, LineType lineType);

    // The text stored under `key` when it holds exactly these runs; a key whose
    // text differs (a hash collision) is a miss, never another line's text.
    // A hit becomes the most recently used entry.
    DiffStyledTextRef value(std::size_t key, const std::vector<kelvane::Segment>& runs, LineType lineType);

    // Stores (or replaces) the text under `key` as the most recently used
    // entry; past the limit the least recently used entry goes.
    void set(DiffStyledTextRef text, std::size_t key);

    std::size_t size() const;
    std::size_t limit() const { return limit_; }

private:
    struct Entry {
        DiffStyledTextRef text;
        std::list<std::size_t>::iterator position;
    };

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::unordered_map<std::size_t, Entry> storage_;
    // Least recently used first.
    std::list<std::size_t> accessOrder_;
};

}  // namespace nemora
