/*
 * Keeps index entries as small records pointing into one run of text, which lies either in a
 * growing buffer or in a held file mapping. While paths arrive in ascending order the records
 * themselves are the search structure; the first path that sorts before the last one builds a hash
 * over them, and adds and lookups go through it from then on. Text has to be in place before the
 * entry that points into it is added. Records hold offsets, not pointers, so the text can move
 * without touching them.
 */
#include <kelvane/GitIndexReader/IndexEntryTable.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <functional>
#include <stdexcept>

namespace kelvane {

namespace {

// The four kinds by their `codeOf`; the enumeration's values are git's octal modes.
constexpr FileMode indexTableModes[] = {FileMode::regular, FileMode::executable, FileMode::symlink, FileMode::gitlink};

// Text room below this is not worth a read of its own.
constexpr std::size_t leastTextRoom = std::size_t{64} << 10;

}  // namespace

void IndexEntryTable::throwNotAMode() { throw std::invalid_argument("not a file mode of the index"); }

bool IndexEntryTable::keepText(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping) {
    if (!mapping || !mapping->holds(bytes.data(), bytes.size())) return false;
    // Offsets count from the first kept byte, so a mapping is taken up only while there is no text
    // at all. Once the buffer holds text, `mapping_` stays null and the check below refuses.
    if (!mapping_ && buffer_.size() == 0) {
        mapping_ = mapping;
        keptText_ = bytes.data();
        keptSize_ = bytes.size();
        return true;
    }
    if (mapping_ != mapping || bytes.data() != keptText_ + keptSize_) return false;
    keptSize_ += bytes.size();
    return true;
}

void IndexEntryTable::copyKeptText() {
    buffer_.reserve(keptSize_);
    buffer_.append(keptText_, keptSize_);
    // Released only after the copy, since `keptText_` points into the mapping. The buffer was
    // empty until then, so every offset already recorded still fits.
    mapping_.reset();
    keptText_ = nullptr;
    keptSize_ = 0;
}

std::span<char> IndexEntryTable::textRoom(std::size_t wanted) {
    if (mapping_) copyKeptText();
    wanted = std::max<std::size_t>(wanted, 1);
    std::size_t spare = buffer_.capacity() - buffer_.size();
    // With 100 KiB spare and 1 MiB wanted, the 100 KiB are handed out as they are; with 10 KiB
    // spare the buffer grows first. A request under 64 KiB grows it only when the spare room is
    // smaller than the request.
    if (spare < std::min(wanted, leastTextRoom)) {
        buffer_.roomFor(wanted);
        spare = buffer_.capacity() - buffer_.size();
    }
    return {buffer_.data() + buffer_.size(), std::min(spare, wanted)};
}

// `indexTableModes` has to stay in the order of the numbers `codeOf` returns.
FileMode IndexEntryTable::Record::mode() const { return indexTableModes[modeCode]; }

IndexEntryTable::Record IndexEntryTable::makeRecord(std::size_t pathOffset, std::size_t pathLength,
                                                    std::size_t idOffset, std::size_t idLength, FileMode mode) {
    if (!fitsRecord(pathOffset, pathLength, idOffset, idLength)) {
        throw std::length_error("index entry beyond the table's limits");
    }
    // The limit check leaves each offset at most four bits above 32, so both fit one byte: a path
    // offset of 0x300000010 and an id offset of 0x200000000 give 0x23.
    return Record{static_cast<std::uint32_t>(pathOffset),
                  static_cast<std::uint32_t>(idOffset),
                  static_cast<std::uint32_t>(pathLength),
                  static_cast<std::uint16_t>(idLength),
                  static_cast<std::uint8_t>((pathOffset >> 32) | (idOffset >> 32) << 4),
                  codeOf(mode)};
}

// Cut to 32 bits, so equal hashes do not prove equal paths; callers compare the paths as well.
std::uint32_t IndexEntryTable::hashOf(std::string_view path) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(path));
}

// `slotCount` must be a power of two, because probing masks with it, and larger than the number of
// records, because a probe ends only at a free slot.
void IndexEntryTable::rehash(std::size_t slotCount) {
    slots_.assign(slotCount, Slot{0, 0});
    for (std::size_t position = 0; position < records_.size(); ++position) {
        insertSlot(hashOf(pathOf(records_[position])), position);
    }
}

// Does not look for an equal path: the records it is given already have distinct ones. Probing
// wraps, so with 16 slots a hash of 0x2F starts at 15 and goes on to 0.
void IndexEntryTable::insertSlot(std::uint32_t hash, std::size_t position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].record != 0) i = (i + 1) & mask;
    slots_[i] = Slot{hash, static_cast<std::uint32_t>(position + 1)};
}

void IndexEntryTable::reserve(std::size_t count, std::size_t textBytes) {
    records_.reserve(count);
    reserveText(textBytes);
}

void IndexEntryTable::reserveText(std::size_t textBytes) {
    buffer_.reserve(textBytes);
}

// Takes what the inline `add` leaves over: the first entry, a path equal to or below the last,
// entries past the limits, and every entry once the table is hashed.
bool IndexEntryTable::addOutOfLine(std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset,
                                   std::size_t idLength, FileMode mode) {
    const std::string_view path(textData() + pathOffset, pathLength);
    // Built first, so that a limit or mode error is thrown before any record or slot changes.
    const Record record = makeRecord(pathOffset, pathLength, idOffset, idLength, mode);
    if (sorted_) {
        if (records_.size() != 0) {
            Record& last = records_[records_.size() - 1];
            // One comparison tells both: equal, or out of order.
            const int order = path.compare(pathOf(last));
            // The stages of a conflicted path come one after another.
            if (order == 0) {
                last = record;
                // Points at the new copy of the path; the length is the same because the paths are
                // equal.
                lastPathOffset_ = pathOffset;
                return false;
            }
            if (order < 0) {
                sorted_ = false;
                std::size_t slotCount = 16;
                while (slotCount < (records_.size() + 1) * 2) slotCount *= 2;
                // Ten records give 32 slots, the first power of two holding at least twice eleven.
                // Only the existing records go in here; the new one continues below, as its path
                // may equal any earlier one.
                rehash(slotCount);
            }
        }
        if (sorted_) {
            records_.push_back(record);
            lastPathOffset_ = pathOffset;
            lastPathLength_ = pathLength;
            ++liveCount_;
            return true;
        }
    }
    const std::uint32_t hash = hashOf(path);
    // Keeps the slots at most half full: 16 slots take eight records and the ninth doubles them.
    // It comes before probing, since a rehash would make the found position `i` meaningless.
    if ((records_.size() + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].record != 0; i = (i + 1) & mask) {
        if (slots_[i].hash != hash) continue;
        Record& existing = records_[slots_[i].record - 1];
        if (pathOf(existing) == path) {
            // Overwritten in place, so the slot's position and hash stay right and the count does
            // not change.
            existing = record;
            return false;
        }
    }
    slots_[i] = Slot{hash, static_cast<std::uint32_t>(records_.size() + 1)};
    records_.push_back(record);
    ++liveCount_;
    return true;
}

// The result points into `records_`, so it must not be kept across a later add, which may move
// them.
const IndexEntryTable::Record* IndexEntryTable::findRecord(std::string_view path) const {
    if (sorted_) {
        const Record* found = std::lower_bound(records_.begin(), records_.end(), path,
                                               [this](const Record& record, std::string_view wanted) {
                                                   return pathOf(record) < wanted;
                                               });
        // The search stops at the first path not below the wanted one, which may be another path:
        // looking for "b" among "a" and "c" lands on "c".
        return found != records_.end() && pathOf(*found) == path ? found : nullptr;
    }
    const std::uint32_t hash = hashOf(path);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].record != 0; i = (i + 1) & mask) {
        if (slots_[i].hash != hash) continue;
        const Record& record = records_[slots_[i].record - 1];
        if (pathOf(record) == path) return &record;
    }
    return nullptr;
}

IndexEntry IndexEntryTable::entryOf(const Record& record) const {
    IndexEntry entry;
    entry.path = std::string(pathOf(record));
    entry.sha1 = std::string(idOf(record));
    entry.fileMode = record.mode();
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

// Compares paths, modes and id text, not offsets, which differ with the way the text was laid out.
bool operator==(const IndexEntryTable& a, const IndexEntryTable& b) {
    if (a.size() != b.size()) return false;
    if (a.sorted_ && b.sorted_) {
        // Both in path order: side by side, without a lookup per entry.
        for (std::size_t i = 0; i < a.records_.size(); ++i) {
            const IndexEntryTable::Record& x = a.records_[i];
            const IndexEntryTable::Record& y = b.records_[i];
            if (a.pathOf(x) != b.pathOf(y) || x.modeCode != y.modeCode || a.idOf(x) != b.idOf(y)) {
                return false;
            }
        }
        return true;
    }
    // One direction is enough: sizes are equal and paths are distinct within each table, so
    // finding every record of `a` in `b` leaves none over.
    for (const auto& record : a.records_) {
        const auto* other = b.findRecord(a.pathOf(record));
        if (!other || other->modeCode != record.modeCode || a.idOf(record) != b.idOf(*other)) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvane
