#pragma once

#include <kelvane/Models/GitRef.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvane {

// Refs grouped by the commit they point at. Commits keep the order in which
// they were first added, and the refs of each commit keep theirs.
//
// Copies share one immutable body and are cheap, so the cache and every
// caller can hold the same refs; `append` copies the body first when it is shared.
class RefsByCommit {
public:
    using Entry = std::pair<std::string, std::vector<GitRef>>;

    // Adds `ref` to the refs of `commit`, creating that commit's entry at the end.
    void append(std::string_view commit, GitRef ref);
    // Room for `commits` entries without rehashing.
    void reserve(std::size_t commits);

    // The refs at `commit`, or null when none point there.
    const std::vector<GitRef>* find(std::string_view commit) const;
    bool contains(std::string_view commit) const { return find(commit) != nullptr; }

    const std::vector<Entry>& entries() const;
    std::vector<Entry>::const_iterator begin() const { return entries().begin(); }
    std::vector<Entry>::const_iterator end() const { return entries().end(); }
    std::vector<std::string> commits() const;
    std::size_t size() const { return body_ ? body_->entries.size() : 0; }
    bool empty() const { return size() == 0; }

    friend bool operator==(const RefsByCommit& a, const RefsByCommit& b) {
        return a.body_ == b.body_ || a.entries() == b.entries();
    }

private:
    friend class RefListingParser;
    // `append` taking over the commit id and list the caller already made.
    void appendOwned(std::string commit, std::vector<GitRef> refs);

    // For a listing read in bulk: the hash of a commit id is taken once, and
    // its slot is asked for a line before it is needed (a miss in a large
    // table costs more than the rest of a ref).
    static std::uint32_t commitHash(std::string_view commit);
    void prefetch(std::uint32_t hash) const;
    // `append` at the commit `ref.hash` names, whose hash is `hash`.
    void appendAtHash(std::uint32_t hash, GitRef ref);
    // `append` with the commit's hash known; `commit` may view `ref.hash`.
    void appendAt(std::string_view commit, std::uint32_t hash, GitRef&& ref);
    // Moves the tags out again: the refs of the entries from `firstEntry` on
    // and the tags that end the lists before it, which then drop their entries.
    void takeTags(std::size_t firstEntry, std::vector<GitRef>& into);

    // An entry's position plus one (0: a free slot) and 32 bits of its
    // commit's hash: a probe compares the hash before it reads the entry, and
    // a rehash never reads the entries at all.
    struct Slot {
        std::uint32_t position;
        std::uint32_t hash;
    };
    struct Body {
        std::vector<Entry> entries;
        // Open addressing, placed by the low bits of the hash.
        std::vector<Slot> positions;
        // What `reserve` asked room for.
        std::size_t reserved = 0;
    };

    Body& mutableBody();
    static void rehash(Body& body, std::size_t slotCount);
    // The refs at `commit`, or null with `slot` set to where its new entry goes.
    static std::vector<GitRef>* refsOrFreeSlot(Body& body, std::string_view commit, std::uint32_t hash, Slot*& slot);
    static void addEntry(Body& body, Slot& slot, std::string commit, std::vector<GitRef> refs);
    static void makeRoomForEntry(Body& body);

    std::shared_ptr<Body> body_;
};

}  // namespace kelvane
