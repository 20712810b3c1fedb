#pragma once

#include <kelvane/Extensions/FileMapping.h>
#include <kelvane/Extensions/GrowingArray.h>
#include <kelvane/GitIndexReader/IndexEntry.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The index entries of a snapshot by path, kept compactly: one text buffer
// (usually git's listing itself, appended as it arrives) and a small
// record per entry pointing into it. git lists the index in path order, so
// records usually arrive sorted and are found by binary search; entries
// added out of order switch the table to an open-addressing hash over the
// records (a hash built while reading costs a cache miss per entry, more
// than the whole listing's parse). Lookups hand out whole `IndexEntry`
// values.
class IndexEntryTable {
public:
    IndexEntryTable() = default;

    // Appends to the text the records of `add` point into; returns where
    // the appended bytes start.
    std::size_t appendText(std::string_view text) {
        if (mapping_) copyKeptText();
        const std::size_t offset = buffer_.size();
        buffer_.append(text.data(), text.size());
        return offset;
    }
    std::string_view text() const { return {textData(), textSize()}; }
    // Room to write more text into in place, at least one byte and at most
    // `wanted`; `textFilled` takes in what was written there. Reserved room
    // is handed out to its end before the text grows: growing moves pages
    // already filled.
    std::span<char> textRoom(std::size_t wanted);
    void textFilled(std::size_t count) { buffer_.commit(count); }
    // Takes `bytes` as the text, or as its continuation, where they lie in
    // `mapping`, which the table then holds: true when they start the text
    // or directly follow it in the same mapping, else false and nothing
    // changes. Text added after them in another way copies them first.
    bool keepText(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping);

    // Adds the entry whose path and id lie in the text; a path already
    // present takes the new entry and false is returned. An offset past
    // 64 GiB or an id longer than 65,535 characters throws std::length_error.
    bool add(std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset, std::size_t idLength,
             FileMode mode) {
        // git lists the index in path order: nearly every entry only
        // extends the records, decided here without a call.
        if (sorted_ && records_.size() != 0 && fitsRecord(pathOffset, pathLength, idOffset, idLength)) {
            const char* const text = textData();
            const std::string_view path(text + pathOffset, pathLength);
            if (path > std::string_view(text + lastPathOffset_, lastPathLength_)) {
                lastPathOffset_ = pathOffset;
                lastPathLength_ = pathLength;
                records_.push_back(Record{static_cast<std::uint32_t>(pathOffset), static_cast<std::uint32_t>(idOffset),
                                          static_cast<std::uint32_t>(pathLength),
                                          static_cast<std::uint16_t>(idLength),
                                          static_cast<std::uint8_t>((pathOffset >> 32) | (idOffset >> 32) << 4),
                                          codeOf(mode)});
                ++liveCount_;
                return true;
            }
        }
        return addOutOfLine(pathOffset, pathLength, idOffset, idLength, mode);
    }
    // Room for `count` entries, and `textBytes` of text, without growing.
    void reserve(std::size_t count, std::size_t textBytes = 0);
    // Room for `textBytes` of text, without growing.
    void reserveText(std::size_t textBytes);

    bool contains(std::string_view path) const { return findRecord(path) != nullptr; }
    // The entry at `path`; throws std::out_of_range when there is none.
    IndexEntry at(std::string_view path) const;
    std::size_t count(std::string_view path) const { return contains(path) ? 1 : 0; }
    std::size_t size() const { return liveCount_; }
    bool empty() const { return liveCount_ == 0; }

    // Every entry, in no particular order.
    std::vector<IndexEntry> entries() const;

    // Same paths with the same entries, however they are stored.
    friend bool operator==(const IndexEntryTable& a, const IndexEntryTable& b);

private:
    // Sixteen bytes: a listing of a hundred thousand entries faults in
    // hundreds fewer fresh pages than with plain offsets. Offsets take 36
    // bits (64 GiB of text), an id up to 65,535 characters.
    struct Record {
        std::uint32_t pathOffsetLow;
        std::uint32_t idOffsetLow;
        std::uint32_t pathLength;
        std::uint16_t idLength;
        // The path offset's bits above 32 in the low half, the id offset's in the high one.
        std::uint8_t offsetHighBits;
        std::uint8_t modeCode;

        std::size_t pathOffset() const { return pathOffsetLow | static_cast<std::size_t>(offsetHighBits & 0xFu) << 32; }
        std::size_t idOffset() const { return idOffsetLow | static_cast<std::size_t>(offsetHighBits >> 4) << 32; }
        FileMode mode() const;
    };
    static_assert(sizeof(Record) == 16);
    static constexpr std::size_t offsetLimit = std::size_t{1} << 36;
    static bool fitsRecord(std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset, std::size_t idLength) {
        return pathOffset < offsetLimit && idOffset < offsetLimit && pathLength <= UINT32_MAX && idLength <= UINT16_MAX;
    }
    // The place of `mode` among the four kinds; throws std::invalid_argument
    // for a value that is none of them.
    static std::uint8_t codeOf(FileMode mode) {
        switch (mode) {
            case FileMode::regular: return 0;
            case FileMode::executable: return 1;
            case FileMode::symlink: return 2;
            case FileMode::gitlink: return 3;
        }
        throwNotAMode();
    }
    [[noreturn]] static void throwNotAMode();
    bool addOutOfLine(std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset, std::size_t idLength,
                      FileMode mode);
    // Throws std::length_error past the limits above.
    static Record makeRecord(std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset,
                             std::size_t idLength, FileMode mode);
    // The path's hash beside its record's place: probing compares hashes
    // without reaching into the records (a cache miss each), and growing
    // never rereads paths.
    struct Slot {
        std::uint32_t hash;
        // Position in `records_` plus one; 0 is a free slot.
        std::uint32_t record;
    };

    const char* textData() const { return mapping_ ? keptText_ : buffer_.data(); }
    std::size_t textSize() const { return mapping_ ? keptSize_ : buffer_.size(); }
    // Moves kept text into the buffer, which then holds all of it.
    void copyKeptText();
    std::string_view pathOf(const Record& record) const { return {textData() + record.pathOffset(), record.pathLength}; }
    std::string_view idOf(const Record& record) const { return {textData() + record.idOffset(), record.idLength}; }
    IndexEntry entryOf(const Record& record) const;
    const Record* findRecord(std::string_view path) const;
    static std::uint32_t hashOf(std::string_view path);
    void rehash(std::size_t slotCount);
    void insertSlot(std::uint32_t hash, std::size_t position);

    GrowingArray<char> buffer_;
    // Text kept where git wrote it, in place of the buffer's.
    std::shared_ptr<const FileMapping> mapping_;
    const char* keptText_ = nullptr;
    std::size_t keptSize_ = 0;
    GrowingArray<Record> records_;
    // Empty while the records are in path order.
    std::vector<Slot> slots_;
    bool sorted_ = true;
    // The path of the last record, while they are in path order.
    std::size_t lastPathOffset_ = 0, lastPathLength_ = 0;
    std::size_t liveCount_ = 0;
};

}  // namespace kelvane
