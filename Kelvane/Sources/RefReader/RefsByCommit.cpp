/*
 * Groups refs by commit in a vector that keeps the order of first addition, with an open-addressed
 * table of positions beside it for lookup. Each change goes through mutableBody, which gives this
 * object a body of its own, then refsOrFreeSlot, which yields either the commit's list to extend
 * or the free slot that addEntry fills. Readers use the body as it is, shared or not, and take a
 * missing one as empty.
 */
#include "RefReader/RefsByCommit.h"

#include <algorithm>
#include <functional>

namespace kelvane {

namespace {

std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

const std::vector<RefsByCommit::Entry>& RefsByCommit::entries() const {
    static const std::vector<Entry> none;
    return body_ ? body_->entries : none;
}

// A body with another holder is cloned before the write, so that holder's refs stay as they were.
RefsByCommit::Body& RefsByCommit::mutableBody() {
    if (!body_) {
        body_ = std::make_shared<Body>();
    } else if (body_.use_count() > 1) {
        body_ = std::make_shared<Body>(*body_);
    }
    return *body_;
}

// Slots hold position + 1, so that 0 can mean free. `slotCount` must be a power of two for the
// mask to work, and larger than the number of entries, or the probe would never end.
void RefsByCommit::rehash(Body& body, std::size_t slotCount) {
    body.positions.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::size_t position = 0; position < body.entries.size(); ++position) {
        std::size_t i = hashOf(body.entries[position].first) & mask;
        while (body.positions[i] != 0) i = (i + 1) & mask;
        body.positions[i] = static_cast<std::uint32_t>(position + 1);
    }
}

void RefsByCommit::reserve(std::size_t commits) {
    Body& body = mutableBody();
    body.entries.reserve(commits);
    body.reserved = std::max(body.reserved, commits);
    // At least two slots per commit: 100 commits give 256.
    std::size_t slotCount = 16;
    while (slotCount < commits * 2) slotCount *= 2;
    if (slotCount > body.positions.size()) rehash(body, slotCount);
}

// Returns the list of a commit already present, or null with `slot` set to where its probe ended.
// Growth comes before the probe because a rehash would leave `slot` dangling.
std::vector<GitRef>* RefsByCommit::refsOrFreeSlot(Body& body, std::string_view commit, std::uint32_t*& slot) {
    // Fourfold, like the entries: capacity never used costs address space only.
    if ((body.entries.size() + 1) * 2 > body.positions.size()) {
        // With 8 entries in 16 slots the next call grows the table to 64, even when the commit is
        // already there.
        rehash(body, body.positions.empty() ? 16 : body.positions.size() * 4);
    }
    const std::size_t mask = body.positions.size() - 1;
    std::size_t i = hashOf(commit) & mask;
    for (; body.positions[i] != 0; i = (i + 1) & mask) {
        Entry& entry = body.entries[body.positions[i] - 1];
        if (entry.first == commit) return &entry.second;
    }
    slot = &body.positions[i];
    return nullptr;
}

void RefsByCommit::addEntry(Body& body, std::uint32_t& slot, std::string commit, std::vector<GitRef> refs) {
    slot = static_cast<std::uint32_t>(body.entries.size() + 1);
    // Grown fourfold once half full (unless reserved for more): the move
    // touches few fresh pages, and in a long listing it comes early rather
    // than with the last refs.
    const std::size_t size = body.entries.size();
    if (size == body.entries.capacity() || (size * 2 >= body.entries.capacity() && size >= body.reserved)) {
        // Entries move here, so pointers to them from before are invalid. With nothing reserved,
        // the ninth entry takes a capacity of 16 to 64.
        body.entries.reserve(std::max<std::size_t>(16, body.entries.capacity() * 4));
    }
    body.entries.emplace_back(std::move(commit), std::move(refs));
}

void RefsByCommit::append(std::string_view commit, GitRef ref) {
    Body& body = mutableBody();
    std::uint32_t* slot = nullptr;
    if (auto* existing = refsOrFreeSlot(body, commit, slot)) {
        existing->push_back(std::move(ref));
    } else {
        std::vector<GitRef> refs;
        refs.push_back(std::move(ref));
        addEntry(body, *slot, std::string(commit), std::move(refs));
    }
}

void RefsByCommit::appendOwned(std::string commit, GitRef ref) {
    Body& body = mutableBody();
    std::uint32_t* slot = nullptr;
    if (auto* existing = refsOrFreeSlot(body, commit, slot)) {
        existing->push_back(std::move(ref));
    } else {
        std::vector<GitRef> refs;
        refs.push_back(std::move(ref));
        // The lookup has finished with its view of `commit`, so the string can be moved now.
        addEntry(body, *slot, std::move(commit), std::move(refs));
    }
}

// An empty `refs` still creates an entry for a new commit.
void RefsByCommit::appendOwned(std::string commit, std::vector<GitRef> refs) {
    Body& body = mutableBody();
    std::uint32_t* slot = nullptr;
    if (auto* existing = refsOrFreeSlot(body, commit, slot)) {
        existing->insert(existing->end(), std::make_move_iterator(refs.begin()), std::make_move_iterator(refs.end()));
    } else {
        addEntry(body, *slot, std::move(commit), std::move(refs));
    }
}

// The probe ends because the table is kept at most half full. The returned pointer lasts only
// until entries next move.
const std::vector<GitRef>* RefsByCommit::find(std::string_view commit) const {
    if (!body_ || body_->positions.empty()) return nullptr;
    const std::size_t mask = body_->positions.size() - 1;
    for (std::size_t i = hashOf(commit) & mask; body_->positions[i] != 0; i = (i + 1) & mask) {
        const Entry& entry = body_->entries[body_->positions[i] - 1];
        if (entry.first == commit) return &entry.second;
    }
    return nullptr;
}

std::vector<std::string> RefsByCommit::commits() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const auto& entry : entries()) result.push_back(entry.first);
    return result;
}

}  // namespace kelvane
