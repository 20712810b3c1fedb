/*
 * A hash table from path to index entry, with open addressing and linear probing. The text lives
 * in one shared buffer, records_ holds offsets into it, and slots_ holds a record's position plus
 * one, with 0 for a free slot. Offsets stay valid when the buffer grows, where pointers would not.
 */
#include "GitIndexReader/IndexEntryTable.h"

#include <functional>
#include <stdexcept>

namespace kelvane {

std::uint32_t IndexEntryTable::hashOf(std::string_view path) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(path));
}

// `slotCount` must be a power of two, since the mask replaces a modulo. The hashes kept in the
// records spare reading the paths again.
void IndexEntryTable::rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::size_t position = 0; position < records_.size(); ++position) {
        std::size_t i = records_[position].hash & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(position + 1);
    }
}

// Keeps at least two slots per expected record: a count of 100 gives 256 slots. It never shrinks
// the table.
void IndexEntryTable::reserve(std::size_t count) {
    records_.reserve(count);
    std::size_t slotCount = 16;
    while (slotCount < count * 2) slotCount *= 2;
    if (slotCount > slots_.size()) rehash(slotCount);
}

// The path and id must already be in the buffer at these offsets. Returns false when the path was
// present and its record was replaced.
bool IndexEntryTable::add(std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset, std::size_t idLength,
                          FileMode mode) {
    const std::string_view path(buffer_.data() + pathOffset, pathLength);
    const Record record{pathOffset, idOffset, static_cast<std::uint32_t>(pathLength),
                        static_cast<std::uint32_t>(idLength), mode, hashOf(path)};
    // At most half the slots are used, so a probe always meets a free one and ends. With 16 slots,
    // the ninth record doubles them to 32.
    if ((records_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = record.hash & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        Record& existing = records_[slots_[i] - 1];
        if (existing.hash == record.hash && pathOf(existing) == path) {
            // Overwriting in place keeps the slot and the position valid; the old text stays in
            // the buffer unused.
            existing = record;
            return false;
        }
    }
    slots_[i] = static_cast<std::uint32_t>(records_.size() + 1);
    records_.push_back(record);
    ++liveCount_;
    return true;
}

const IndexEntryTable::Record* IndexEntryTable::findRecord(std::string_view path) const {
    if (slots_.empty()) return nullptr;
    const std::uint32_t hash = hashOf(path);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
        const Record& record = records_[slots_[i] - 1];
        if (record.hash == hash && pathOf(record) == path) return &record;
    }
    return nullptr;
}

IndexEntry IndexEntryTable::entryOf(const Record& record) const {
    IndexEntry entry;
    entry.path = std::string(pathOf(record));
    entry.sha1 = std::string(buffer_.data() + record.idOffset, record.idLength);
    entry.fileMode = record.mode;
    return entry;
}

IndexEntry IndexEntryTable::at(std::string_view path) const {
    const Record* record = findRecord(path);
    if (!record) throw std::out_of_range("no index entry at this path");
    return entryOf(*record);
}

std::vector<IndexEntry> IndexEntryTable::entries() const {
    std::vector<IndexEntry> result;
    result.reserve(records_.size());
    for (const Record& record : records_) result.push_back(entryOf(record));
    return result;
}

// Order does not matter. As add keeps one record per path, equal sizes and a match in `b` for each
// record of `a` are enough.
bool operator==(const IndexEntryTable& a, const IndexEntryTable& b) {
    if (a.size() != b.size()) return false;
    for (const auto& record : a.records_) {
        const auto* other = b.findRecord(a.pathOf(record));
        if (!other || other->mode != record.mode ||
            std::string_view(a.buffer_.data() + record.idOffset, record.idLength) !=
                std::string_view(b.buffer_.data() + other->idOffset, other->idLength)) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvane
