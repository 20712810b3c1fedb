#pragma once

#include <kelvane/Extensions/FileMapping.h>
#include <kelvane/Extensions/GrowingArray.h>
#include <kelvane/Models/GitRef.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Refs grouped by the commit they point at. Commits keep the order in which
// they were first added, and the refs of each commit keep theirs.
//
// Held as a few flat arrays (every name and commit id in one text, a small
// record per ref and per commit) rather than strings and lists of their own:
// a repository's tens of thousands of refs then fill a few large blocks,
// made resident as they grow, instead of four heap blocks per ref.
//
// Copies share one immutable body and are cheap, so the cache and every
// caller can hold the same refs; `append` copies the body first when it is
// shared. What a listing hands out (`Ref`, `Refs`, `Entry`) views its body:
// valid while the listing it came from lives and is not appended to.
class RefsByCommit {
    struct Body;

public:
    // One ref. `hash` is the commit it points at, as in GitRef.
    struct Ref {
        std::string_view name;
        std::string_view hash;
        RefType type = RefType::localBranch;

        GitRef toGitRef() const { return GitRef(std::string(name), std::string(hash), type); }
    };

    // The refs at one commit, in the order they were added; empty for a
    // commit no ref points at.
    class Refs {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Ref;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Ref;

            iterator() = default;
            Ref operator*() const;
            iterator& operator++();
            iterator operator++(int) {
                iterator before = *this;
                ++*this;
                return before;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.next_ == b.next_; }

        private:
            friend class Refs;
            iterator(const Body* body, std::uint32_t commit, std::uint32_t next)
                : body_(body), commit_(commit), next_(next) {}
            const Body* body_ = nullptr;
            std::uint32_t commit_ = 0;
            // The ref's index plus one; 0 past the last.
            std::uint32_t next_ = 0;
        };

        Refs() = default;
        iterator begin() const;
        iterator end() const { return iterator(body_, commit_, 0); }
        std::size_t size() const;
        bool empty() const { return body_ == nullptr; }
        Ref front() const { return *begin(); }
        // Copies that outlive the listing.
        std::vector<GitRef> toGitRefs() const;

        friend bool operator==(const Refs& a, const Refs& b);

    private:
        friend class RefsByCommit;
        Refs(const Body* body, std::uint32_t commit) : body_(body), commit_(commit) {}
        const Body* body_ = nullptr;
        std::uint32_t commit_ = 0;
    };

    struct Entry {
        std::string_view commit;
        Refs refs;
    };

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        iterator() = default;
        Entry operator*() const;
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

    private:
        friend class RefsByCommit;
        iterator(const Body* body, std::uint32_t index) : body_(body), index_(index) {}
        const Body* body_ = nullptr;
        std::uint32_t index_ = 0;
    };

    // Adds `ref` to the refs of the commit it points at (`ref.hash`),
    // creating that commit's entry at the end.
    void append(const GitRef& ref) { append(ref.hash, ref.name, ref.type); }
    void append(std::string_view commit, std::string_view name, RefType type);
    // Room for `commits` entries without rehashing.
    void reserve(std::size_t commits);

    Refs find(std::string_view commit) const;
    bool contains(std::string_view commit) const { return !find(commit).empty(); }

    iterator begin() const { return iterator(body_.get(), 0); }
    iterator end() const { return iterator(body_.get(), static_cast<std::uint32_t>(size())); }
    std::vector<std::string> commits() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    friend bool operator==(const RefsByCommit& a, const RefsByCommit& b);

private:
    friend class RefListingParser;

    // For a listing read in bulk: the hash of a commit id is taken once, and
    // its slot is asked for a line before it is needed (a miss in a large
    // table costs more than the rest of a ref).
    // Ids are 40 or 64 hex characters: folded eight bytes at a time, with
    // the length, in a handful of steps where the general string hash took
    // dozens.
    static std::uint32_t commitHash(std::string_view commit) {
        const char* bytes = commit.data();
        std::size_t left = commit.size();
        std::uint64_t hash = 0xcbf29ce484222325ull + left;
        const auto fold = [&hash](std::uint64_t word) {
            hash = (hash ^ word) * 0xff51afd7ed558ccdull;
            hash ^= hash >> 32;
        };
        // A SHA-1 id in straight steps.
        if (left == 40) {
            for (int i = 0; i < 5; ++i) {
                std::uint64_t word;
                std::memcpy(&word, bytes + 8 * i, 8);
                fold(word);
            }
            return static_cast<std::uint32_t>(hash ^ (hash >> 29));
        }
        for (; left >= 8; left -= 8, bytes += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes, 8);
            fold(word);
        }
        if (left > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, left);
            fold(word);
        }
        return static_cast<std::uint32_t>(hash ^ (hash >> 29));
    }
    void prefetch(std::uint32_t hash) const {
        if (body_ && body_->positions.size() != 0) {
            __builtin_prefetch(&body_->positions[hash & (body_->positions.size() - 1)]);
        }
    }
    // git's listing read into memory of the refs' own: names and ids inside
    // it are kept where they lie, not copied.
    // `listingRoom` gives room for up to `wanted` more bytes (at least one),
    // `listingFilled` takes in what was written there; growing may move the
    // listing, so views into it last until the next `listingRoom`.
    std::span<char> listingRoom(std::size_t wanted);
    void listingFilled(std::size_t count) { body_->listing.commit(count); }
    std::string_view listing() const { return body_ ? body_->listed() : std::string_view(); }
    // Takes `bytes` as the listing, or as its continuation, where they lie
    // in `mapping`, which the refs then hold: true when they start the
    // listing or directly follow it in the same mapping, else false and
    // nothing changes. Room asked for later copies them first.
    bool keepListing(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping);
    // `append` with the commit's hash known.
    void appendAt(std::string_view commit, std::uint32_t hash, std::string_view name, RefType type);
    // Moves the tags out again: the refs of the entries from `firstEntry` on
    // and the tags that end the lists before it, which then drop their entries.
    void takeTags(std::size_t firstEntry, std::vector<GitRef>& into);

    struct RefRecord {
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        // The next ref of the same commit, plus one; 0 for its last.
        std::uint32_t next;
        RefType type;
    };
    struct CommitRecord {
        std::uint32_t idOffset;
        std::uint32_t idLength;
        // Its first and last refs, plus one.
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t count;
    };
    // An entry's position plus one (0: a free slot) and 32 bits of its
    // commit's hash: a probe compares the hash before it reads the entry, and
    // a rehash never reads the entries at all.
    struct Slot {
        std::uint32_t position;
        std::uint32_t hash;
    };
    static constexpr std::uint32_t listedBit = std::uint32_t{1} << 31;
    struct Body {
        GrowingArray<char> text;
        GrowingArray<RefRecord> refs;
        GrowingArray<CommitRecord> commits;
        // Open addressing, placed by the low bits of the hash.
        GrowingArray<Slot> positions;
        // What `reserve` asked room for.
        std::size_t reserved = 0;
        // Texts read in place, in the listing: their offsets have `listedBit`
        // set. The listing is read into `listing`, or kept where git wrote
        // it (`keptListing`, inside `listingMapping`).
        GrowingArray<char> listing;
        std::shared_ptr<const FileMapping> listingMapping;
        std::string_view keptListing;

        std::string_view listed() const {
            return listingMapping ? keptListing : std::string_view(listing.data(), listing.size());
        }
        std::string_view textAt(std::uint32_t offset, std::uint32_t length) const {
            if (offset & listedBit) {
                return {(listingMapping ? keptListing.data() : listing.data()) + (offset & ~listedBit), length};
            }
            return {text.data() + offset, length};
        }
        std::string_view commitAt(std::uint32_t index) const {
            return textAt(commits[index].idOffset, commits[index].idLength);
        }
    };

    Body& mutableBody();
    static void rehash(Body& body, std::size_t slotCount);
    // The entry of `commit`'s index, or null with `slot` set to where its new entry goes.
    static CommitRecord* entryOrFreeSlot(Body& body, std::string_view commit, std::uint32_t hash, Slot*& slot);
    static std::uint32_t addText(Body& body, std::string_view text);
    static void addRef(Body& body, CommitRecord& entry, std::string_view name, RefType type);
    void relayPositions();

    std::shared_ptr<Body> body_;
};

}  // namespace kelvane
