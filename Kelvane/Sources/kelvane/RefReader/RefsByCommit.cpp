#include <kelvane/RefReader/RefsByCommit.h>

#include <algorithm>
#include <functional>

namespace kelvane {

namespace {

std::uint32_t refsCommitHash(std::string_view text) {
    const std::size_t full = std::hash<std::string_view>{}(text);
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

}  // namespace

const std::vector<RefsByCommit::Entry>& RefsByCommit::entries() const {
    static const std::vector<Entry> none;
    return body_ ? body_->entries : none;
}

RefsByCommit::Body& RefsByCommit::mutableBody() {
    if (!body_) {
        body_ = std::make_shared<Body>();
    } else if (body_.use_count() > 1) {
        body_ = std::make_shared<Body>(*body_);
    }
    return *body_;
}

void RefsByCommit::rehash(Body& body, std::size_t slotCount) {
    std::vector<Slot> old(slotCount, Slot{0, 0});
    old.swap(body.positions);
    const std::size_t mask = slotCount - 1;
    for (const Slot& slot : old) {
        if (slot.position == 0) continue;
        std::size_t i = slot.hash & mask;
        while (body.positions[i].position != 0) i = (i + 1) & mask;
        body.positions[i] = slot;
    }
}

void RefsByCommit::reserve(std::size_t commits) {
    Body& body = mutableBody();
    body.entries.reserve(commits);
    body.reserved = std::max(body.reserved, commits);
    std::size_t slotCount = 16;
    while (slotCount < commits * 2) slotCount *= 2;
    if (slotCount > body.positions.size()) rehash(body, slotCount);
}

std::vector<GitRef>* RefsByCommit::refsOrFreeSlot(Body& body, std::string_view commit, std::uint32_t hash,
                                                  Slot*& slot) {
    // Fourfold, like the entries, so a long listing rehashes a few times only.
    if ((body.entries.size() + 1) * 2 > body.positions.size()) {
        rehash(body, body.positions.empty() ? 16 : body.positions.size() * 4);
    }
    const std::size_t mask = body.positions.size() - 1;
    std::size_t i = hash & mask;
    for (; body.positions[i].position != 0; i = (i + 1) & mask) {
        if (body.positions[i].hash != hash) continue;
        Entry& entry = body.entries[body.positions[i].position - 1];
        if (entry.first == commit) return &entry.second;
    }
    slot = &body.positions[i];
    slot->hash = hash;
    return nullptr;
}

void RefsByCommit::makeRoomForEntry(Body& body) {
    // Grown fourfold once half full (unless reserved for more): the move
    // touches few fresh pages, and in a long listing it comes early rather
    // than with the last refs.
    const std::size_t size = body.entries.size();
    if (size == body.entries.capacity() || (size * 2 >= body.entries.capacity() && size >= body.reserved)) {
        body.entries.reserve(std::max<std::size_t>(16, body.entries.capacity() * 4));
    }
}

void RefsByCommit::addEntry(Body& body, Slot& slot, std::string commit, std::vector<GitRef> refs) {
    makeRoomForEntry(body);
    body.entries.emplace_back(std::move(commit), std::move(refs));
    slot.position = static_cast<std::uint32_t>(body.entries.size());
}

std::uint32_t RefsByCommit::commitHash(std::string_view commit) { return refsCommitHash(commit); }

void RefsByCommit::prefetch(std::uint32_t hash) const {
    if (!body_ || body_->positions.empty()) return;
    __builtin_prefetch(&body_->positions[hash & (body_->positions.size() - 1)]);
}

void RefsByCommit::appendAtHash(std::uint32_t hash, GitRef ref) { appendAt(ref.hash, hash, std::move(ref)); }

void RefsByCommit::appendAt(std::string_view commit, std::uint32_t hash, GitRef&& ref) {
    Body& body = mutableBody();
    Slot* slot = nullptr;
    if (auto* existing = refsOrFreeSlot(body, commit, hash, slot)) {
        existing->push_back(std::move(ref));
        return;
    }
    // Built where it stays; `commit` may lie in `ref`, so it is copied first.
    makeRoomForEntry(body);
    Entry& entry = body.entries.emplace_back();
    entry.first = commit;
    entry.second.push_back(std::move(ref));
    slot->position = static_cast<std::uint32_t>(body.entries.size());
}

void RefsByCommit::takeTags(std::size_t firstEntry, std::vector<GitRef>& into) {
    Body& body = mutableBody();
    firstEntry = std::min(firstEntry, body.entries.size());
    for (std::size_t i = 0; i < body.entries.size(); ++i) {
        std::vector<GitRef>& refs = body.entries[i].second;
        std::size_t keep = refs.size();
        if (i < firstEntry) {
            while (keep > 0 && refs[keep - 1].type == RefType::tag) --keep;
        } else {
            keep = 0;
        }
        into.insert(into.end(), std::make_move_iterator(refs.begin() + static_cast<std::ptrdiff_t>(keep)),
                    std::make_move_iterator(refs.end()));
        refs.resize(keep);
    }
    body.entries.resize(firstEntry);
    // The table is laid anew from the entries that stay.
    std::fill(body.positions.begin(), body.positions.end(), Slot{0, 0});
    const std::size_t mask = body.positions.size() - 1;
    for (std::size_t i = 0; i < body.entries.size(); ++i) {
        const std::uint32_t hash = refsCommitHash(body.entries[i].first);
        std::size_t at = hash & mask;
        while (body.positions[at].position != 0) at = (at + 1) & mask;
        body.positions[at] = Slot{static_cast<std::uint32_t>(i + 1), hash};
    }
}

void RefsByCommit::append(std::string_view commit, GitRef ref) {
    appendAt(commit, refsCommitHash(commit), std::move(ref));
}

void RefsByCommit::appendOwned(std::string commit, std::vector<GitRef> refs) {
    Body& body = mutableBody();
    Slot* slot = nullptr;
    if (auto* existing = refsOrFreeSlot(body, commit, refsCommitHash(commit), slot)) {
        existing->insert(existing->end(), std::make_move_iterator(refs.begin()), std::make_move_iterator(refs.end()));
    } else {
        addEntry(body, *slot, std::move(commit), std::move(refs));
    }
}

const std::vector<GitRef>* RefsByCommit::find(std::string_view commit) const {
    if (!body_ || body_->positions.empty()) return nullptr;
    const std::uint32_t hash = refsCommitHash(commit);
    const std::size_t mask = body_->positions.size() - 1;
    for (std::size_t i = hash & mask; body_->positions[i].position != 0; i = (i + 1) & mask) {
        if (body_->positions[i].hash != hash) continue;
        const Entry& entry = body_->entries[body_->positions[i].position - 1];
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
