/*
 * Keeps refs grouped by commit in flat arrays tied together by indexes instead of pointers. An
 * append hashes the commit id, probes the slot table for its entry, creates the entry if there is
 * none, and links the new ref to the end of that entry's list. Iteration and `find` walk the same
 * lists. Links and slots hold an index plus one, so that 0 can mean none. Names and ids are
 * offsets either into copied text or into git's listing, told apart by the top bit. Writers first
 * make sure the body is not shared.
 */
#include <kelvane/RefReader/RefsByCommit.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace kelvane {

namespace {

// Whether `text` lies inside `listing`'s bytes.
bool inside(std::string_view listing, std::string_view text) {
    // Compared as integers, since `text` may belong to another block, where pointer order is not
    // defined. Subtracting instead of adding keeps the length test from overflowing.
    const auto start = reinterpret_cast<std::uintptr_t>(listing.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    return at >= start && at - start <= listing.size() && text.size() <= listing.size() - (at - start);
}

}  // namespace

RefsByCommit::Ref RefsByCommit::Refs::iterator::operator*() const {
    // `next_` must not be 0 here: it is an index plus one, so the end has no record to read.
    const RefRecord& record = body_->refs[next_ - 1];
    return Ref{body_->textAt(record.nameOffset, record.nameLength), body_->commitAt(commit_), record.type};
}

RefsByCommit::Refs::iterator& RefsByCommit::Refs::iterator::operator++() {
    next_ = body_->refs[next_ - 1].next;
    return *this;
}

RefsByCommit::Refs::iterator RefsByCommit::Refs::begin() const {
    // Without a body this starts at 0, which equals `end`, so a loop over the refs of an unknown
    // commit does nothing.
    return iterator(body_, commit_, body_ ? body_->commits[commit_].first : 0);
}

std::size_t RefsByCommit::Refs::size() const { return body_ ? body_->commits[commit_].count : 0; }

std::vector<GitRef> RefsByCommit::Refs::toGitRefs() const {
    std::vector<GitRef> result;
    result.reserve(size());
    for (const Ref& ref : *this) result.push_back(ref.toGitRef());
    return result;
}

bool operator==(const RefsByCommit::Refs& a, const RefsByCommit::Refs& b) {
    // The comparison below takes only the start of `b`, so unequal sizes must be ruled out first
    // or it would read past the end. Order counts: the same refs added in another order are not
    // equal.
    if (a.size() != b.size()) return false;
    return std::equal(a.begin(), a.end(), b.begin(), [](const RefsByCommit::Ref& x, const RefsByCommit::Ref& y) {
        return x.type == y.type && x.name == y.name && x.hash == y.hash;
    });
}

RefsByCommit::Entry RefsByCommit::iterator::operator*() const {
    return Entry{body_->commitAt(index_), Refs(body_, index_)};
}

std::size_t RefsByCommit::size() const { return body_ ? body_->commits.size() : 0; }

bool operator==(const RefsByCommit& a, const RefsByCommit& b) {
    // Copies that share a body are equal without a walk. A listing with no body and one with an
    // empty body are equal too, through their sizes.
    if (a.body_ == b.body_) return true;
    if (a.size() != b.size()) return false;
    return std::equal(a.begin(), a.end(), b.begin(), [](const RefsByCommit::Entry& x, const RefsByCommit::Entry& y) {
        return x.commit == y.commit && x.refs == y.refs;
    });
}

RefsByCommit::Body& RefsByCommit::mutableBody() {
    if (!body_) {
        body_ = std::make_shared<Body>();
    } else if (body_.use_count() > 1) {
        // The other holders keep the old body unchanged. Offsets stay good in the copy, and a kept
        // listing stays readable because the copy holds the mapping as well.
        body_ = std::make_shared<Body>(*body_);
    }
    return *body_;
}

// `slotCount` must be a power of two, as the mask relies on it, and larger than the number of used
// slots, or the search for a free one would not end.
void RefsByCommit::rehash(Body& body, std::size_t slotCount) {
    GrowingArray<Slot> old;
    old.assignZeroed(slotCount);
    // After the swap `old` holds the former slots and the body has the zeroed table they are
    // placed into.
    std::swap(old, body.positions);
    const std::size_t mask = slotCount - 1;
    for (const Slot& slot : old) {
        if (slot.position == 0) continue;
        std::size_t i = slot.hash & mask;
        while (body.positions[i].position != 0) i = (i + 1) & mask;
        body.positions[i] = slot;
    }
}

// Slots are kept at twice the commits or more: 100 commits need 200, so 16 doubles up to 256. A
// table that is already larger is left alone.
void RefsByCommit::reserve(std::size_t commits) {
    Body& body = mutableBody();
    if (commits > body.commits.size()) body.commits.reserve(commits);
    body.reserved = std::max(body.reserved, commits);
    std::size_t slotCount = 16;
    while (slotCount < commits * 2) slotCount *= 2;
    if (slotCount > body.positions.size()) rehash(body, slotCount);
}

// Keeping the table at most half full guarantees a free slot, which is what ends the probe for an
// unknown commit. The returned entry points into `commits` and the slot into `positions`, so
// neither survives growth of its array.
[[gnu::always_inline]] inline RefsByCommit::CommitRecord* RefsByCommit::entryOrFreeSlot(Body& body, std::string_view commit, std::uint32_t hash,
                                                          Slot*& slot) {
    // Fourfold, like the arrays, so a long listing rehashes a few times only.
    if ((body.commits.size() + 1) * 2 > body.positions.size()) {
        // With 16 slots the eighth commit still fits (8 * 2 = 16), while a lookup with eight
        // present wants 18 and grows the table to 64.
        rehash(body, body.positions.size() == 0 ? 16 : body.positions.size() * 4);
    }
    const std::size_t mask = body.positions.size() - 1;
    std::size_t i = hash & mask;
    for (; body.positions[i].position != 0; i = (i + 1) & mask) {
        if (body.positions[i].hash != hash) continue;
        const std::uint32_t index = body.positions[i].position - 1;
        if (body.commitAt(index) == commit) return &body.commits[index];
    }
    slot = &body.positions[i];
    // The slot still counts as free, because its position stays 0 until the caller has added the
    // entry.
    slot->hash = hash;
    return nullptr;
}

[[gnu::always_inline]] inline std::uint32_t RefsByCommit::addText(Body& body, std::string_view text) {
    if (const std::string_view listing = body.listed(); inside(listing, text)) {
        const auto at = static_cast<std::size_t>(text.data() - listing.data());
        // A text at byte 41 of the listing is stored as 41 with the top bit set. One that ends at
        // or beyond 2^31 leaves no room for that bit and is copied below instead.
        if (at + text.size() < listedBit) return static_cast<std::uint32_t>(at) | listedBit;
    }
    const std::size_t offset = body.text.size();
    // Offsets are 31 bits: a listing of 2 GB of names is refused, not wrapped.
    if (text.size() >= listedBit - offset) throw std::length_error("ref listing too large");
    body.text.reserveMore(text.size());
    body.text.append(text.data(), text.size());
    return static_cast<std::uint32_t>(offset);
}

[[gnu::always_inline]] inline void RefsByCommit::addRef(Body& body, CommitRecord& entry, std::string_view name, RefType type) {
    const std::uint32_t nameOffset = addText(body, name);
    body.refs.reserveMore(1);
    body.refs.push_back(RefRecord{nameOffset, static_cast<std::uint32_t>(name.size()), 0, type});
    const auto added = static_cast<std::uint32_t>(body.refs.size());
    // Appends in constant time through `last`. If a commit's refs lie at indexes 1 and 4, `first`
    // is 2, the record at 1 has `next` 5, and `last` is 5.
    if (entry.last != 0) body.refs[entry.last - 1].next = added;
    else entry.first = added;
    entry.last = added;
    ++entry.count;
}

void RefsByCommit::appendAt(std::string_view commit, std::uint32_t hash, std::string_view name, RefType type) {
    // A body no copy shares, as while a listing is read, is taken without a call.
    Body& body = body_ && body_.use_count() == 1 ? *body_ : mutableBody();
    Slot* slot = nullptr;
    if (CommitRecord* existing = entryOrFreeSlot(body, commit, hash, slot)) {
        addRef(body, *existing, name, type);
        return;
    }
    // The id is stored once, when its commit is first seen; later refs reuse the entry.
    const std::uint32_t idOffset = addText(body, commit);
    body.commits.reserveMore(1);
    body.commits.push_back(CommitRecord{idOffset, static_cast<std::uint32_t>(commit.size()), 0, 0, 0});
    addRef(body, body.commits[body.commits.size() - 1], name, type);
    // The size after the push is the new index plus one, as slots need. `slot` is still valid,
    // since nothing after the probe resizes the table.
    slot->position = static_cast<std::uint32_t>(body.commits.size());
}

bool RefsByCommit::keepListing(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping) {
    if (!mapping || !mapping->holds(bytes.data(), bytes.size())) return false;
    Body& body = mutableBody();
    // A mapping can become the listing only while no bytes have been read into `listing`: marked
    // offsets are resolved against one start, so the two sources cannot be mixed.
    if (!body.listingMapping && body.listing.size() == 0) {
        body.listingMapping = mapping;
        body.keptListing = bytes;
        return true;
    }
    if (body.listingMapping != mapping || bytes.data() != body.keptListing.data() + body.keptListing.size()) {
        return false;
    }
    // Only the length grows. The start stays, so offsets already handed out still find their
    // texts.
    body.keptListing = std::string_view(body.keptListing.data(), body.keptListing.size() + bytes.size());
    return true;
}

std::span<char> RefsByCommit::listingRoom(std::size_t wanted) {
    Body& body = mutableBody();
    if (body.listingMapping) {
        // Offsets into the listing stay as they were.
        body.listing.reserve(body.keptListing.size());
        // The copy must come before the mapping is released, as the source bytes lie in it. Once
        // it is gone, marked offsets resolve against `listing`, which now begins with the same
        // bytes.
        body.listing.append(body.keptListing.data(), body.keptListing.size());
        body.listingMapping.reset();
        body.keptListing = {};
    }
    GrowingArray<char>& listing = body.listing;
    wanted = std::max<std::size_t>(wanted, 1);
    return {listing.roomFor(wanted), wanted};
}

void RefsByCommit::append(std::string_view commit, std::string_view name, RefType type) {
    appendAt(commit, commitHash(commit), name, type);
}

void RefsByCommit::takeTags(std::size_t firstEntry, std::vector<GitRef>& into) {
    Body& body = mutableBody();
    firstEntry = std::min(firstEntry, body.commits.size());
    for (std::size_t i = 0; i < body.commits.size(); ++i) {
        CommitRecord& entry = body.commits[i];
        // The last ref that stays, plus one, and how many stay.
        std::uint32_t keep = 0, kept = 0;
        // Before `firstEntry` only the tags after the last other ref leave: branch, tag, branch,
        // tag keeps three and moves the fourth. From `firstEntry` on `keep` stays 0, so the whole
        // list moves, whatever its types.
        if (i < firstEntry) {
            std::uint32_t at = entry.first, seen = 0;
            for (; at != 0; at = body.refs[at - 1].next) {
                ++seen;
                if (body.refs[at - 1].type != RefType::tag) {
                    keep = at;
                    kept = seen;
                }
            }
        }
        const std::string_view commit = body.commitAt(static_cast<std::uint32_t>(i));
        // Starts just after the last ref that stays, or at the head of the list. The strings are
        // copied out before the link is cut below.
        for (std::uint32_t at = keep != 0 ? body.refs[keep - 1].next : entry.first; at != 0;
             at = body.refs[at - 1].next) {
            const RefRecord& ref = body.refs[at - 1];
            into.emplace_back(std::string(body.textAt(ref.nameOffset, ref.nameLength)), std::string(commit), ref.type);
        }
        // What is cut off stays in the arrays unreached; this runs once, for a listing out of git's order.
        if (keep != 0) body.refs[keep - 1].next = 0;
        entry.last = keep;
        entry.count = kept;
        if (kept == 0) entry.first = 0;
    }
    body.commits.resize(firstEntry);
    // The slots still name the entries just dropped, so the table has to be laid out again before
    // the next lookup.
    relayPositions();
}

// Rebuilds the whole table instead of clearing single slots: a hole in a run of occupied slots
// would end a probe early and hide commits placed after it. Writes straight to `body_`, so the
// caller must already have made it unshared.
void RefsByCommit::relayPositions() {
    Body& body = *body_;
    std::fill(body.positions.data(), body.positions.data() + body.positions.size(), Slot{0, 0});
    const std::size_t mask = body.positions.size() - 1;
    for (std::size_t i = 0; i < body.commits.size(); ++i) {
        const std::uint32_t hash = commitHash(body.commitAt(static_cast<std::uint32_t>(i)));
        std::size_t at = hash & mask;
        while (body.positions[at].position != 0) at = (at + 1) & mask;
        body.positions[at] = Slot{static_cast<std::uint32_t>(i + 1), hash};
    }
}

RefsByCommit::Refs RefsByCommit::find(std::string_view commit) const {
    // With no slots the mask below would wrap to all ones and the probe would read outside the
    // table.
    if (!body_ || body_->positions.size() == 0) return {};
    const Body& body = *body_;
    const std::uint32_t hash = commitHash(commit);
    const std::size_t mask = body.positions.size() - 1;
    for (std::size_t i = hash & mask; body.positions[i].position != 0; i = (i + 1) & mask) {
        if (body.positions[i].hash != hash) continue;
        const std::uint32_t index = body.positions[i].position - 1;
        // Equal hashes do not prove equal ids, so the id itself decides; on a mismatch the probe
        // goes on.
        if (body.commitAt(index) == commit) return Refs(&body, index);
    }
    return {};
}

// Copies of the ids, in the order the commits were first added; they stay valid after the listing
// is gone.
std::vector<std::string> RefsByCommit::commits() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const Entry& entry : *this) result.emplace_back(entry.commit);
    return result;
}

}  // namespace kelvane
