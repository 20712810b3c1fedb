#pragma once

#include <kelvane/Diffing/Segment.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class SegmentStorage;

// The text of one diff line and its word segments. The lines of one parse
// share one storage: a line keeps only where its text and its segment ends
// are in it, so a parse allocates per result rather than per line or token,
// and copies of lines and hunks share the bytes. Segments read back as
// `Segment` values; a segment's id is its position in the line.
class SegmentList {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Segment;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Segment;

        Iterator() = default;
        Iterator(const SegmentList* list, std::size_t index) : list_(list), index_(index) {}
        Segment operator*() const { return (*list_)[index_]; }
        Segment operator[](difference_type n) const { return (*list_)[static_cast<std::size_t>(static_cast<difference_type>(index_) + n)]; }
        Iterator& operator++() { ++index_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++index_; return old; }
        Iterator& operator--() { --index_; return *this; }
        Iterator operator--(int) { Iterator old = *this; --index_; return old; }
        Iterator& operator+=(difference_type n) { index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n); return *this; }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

    private:
        const SegmentList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = Iterator;
    using const_iterator = Iterator;
    using value_type = Segment;
    using size_type = std::size_t;

    SegmentList() = default;
    SegmentList(std::initializer_list<Segment> segments);
    SegmentList(const std::vector<Segment>& segments);  // NOLINT: converts like the vector it stands for
    ~SegmentList();
    SegmentList(const SegmentList& other) noexcept;
    SegmentList(SegmentList&& other) noexcept;
    SegmentList& operator=(const SegmentList& other) noexcept;
    SegmentList& operator=(SegmentList&& other) noexcept;

    // The whole line: the segment texts end to end.
    std::string_view text() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    std::string_view textAt(std::size_t i) const;
    bool isHighlightedAt(std::size_t i) const;
    Segment operator[](std::size_t i) const { return Segment{static_cast<int>(i), std::string(textAt(i)), isHighlightedAt(i)}; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    operator std::vector<Segment>() const;  // NOLINT: reads as the vector it stands for

    friend bool operator==(const SegmentList& a, const SegmentList& b);
    friend bool operator==(const SegmentList& a, const std::vector<Segment>& b);

    // For the parser: the whole of `length` bytes at `textOffset` as one plain
    // segment, or as `count` segments whose ends start at `boundsOffset`.
    static SegmentList plain(const SegmentStorage* storage, std::uint32_t textOffset, std::uint32_t length);
    // The same, taking a reference to `storage` the caller has counted already.
    static SegmentList plainCounted(const SegmentStorage* storage, std::uint32_t textOffset, std::uint32_t length) {
        SegmentList list;
        list.storage_ = storage;
        list.textOffset_ = textOffset;
        list.textLength_ = length;
        list.shape_ = plainShape;
        return list;
    }
    static SegmentList cut(const SegmentStorage* storage, std::uint32_t textOffset, std::uint32_t length,
                           std::uint32_t boundsOffset, std::uint32_t count, bool wide);
    // For the parser: the segment ends `by` slots further on in the storage.
    // The same text cut into `count` segments whose ends lie at
    // `boundsOffset` in the same storage; no reference to it changes hands.
    void recut(std::uint32_t boundsOffset, std::uint32_t count, bool wide) {
        boundsOffset_ = boundsOffset;
        shape_ = count | (wide ? wideBit : 0);
    }
    // For the parser: back to the whole text as one plain segment.
    void uncut() {
        boundsOffset_ = 0;
        shape_ = plainShape;
    }
    // For the parser: the segments are side `index` of the storage's
    // deferred word differences, worked out when first read.
    void defer(std::uint32_t index) {
        boundsOffset_ = index;
        shape_ = deferredShape;
    }
    void moveBounds(std::uint32_t by) {
        if (shape_ != plainShape && shape_ != deferredShape && (shape_ & ~wideBit) != 0) boundsOffset_ += by;
    }
    const SegmentStorage* storage() const { return storage_; }
    std::uint32_t textOffset() const { return textOffset_; }

    // Makes `into[i].*member` a copy of `from[i].*member` for each of `count`
    // items whose lists are empty. Lists next to each other that share a
    // storage take their references to it in one step: copying a big diff
    // line by line would count them one at a time.
    template <typename Item>
    static void copyEach(const Item* from, Item* into, std::size_t count, SegmentList Item::*member) {
        const SegmentStorage* shared = nullptr;
        std::size_t references = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const SegmentList& source = from[i].*member;
            SegmentList& target = into[i].*member;
            if (source.storage_ != shared) {
                retainMany(shared, references);
                shared = source.storage_;
                references = 0;
            }
            ++references;
            target.release();
            target.storage_ = source.storage_;
            target.textOffset_ = source.textOffset_;
            target.textLength_ = source.textLength_;
            target.boundsOffset_ = source.boundsOffset_;
            target.shape_ = source.shape_;
        }
        retainMany(shared, references);
    }

private:
    static void retainMany(const SegmentStorage* storage, std::size_t count) noexcept;
    void release() noexcept;

    static constexpr std::uint32_t plainShape = 0xffffffffu;
    static constexpr std::uint32_t wideBit = 0x80000000u;
    // No line has that many segments: its text would pass `wideLimit`.
    static constexpr std::uint32_t deferredShape = 0xfffffffeu;

    void build(const Segment* first, std::size_t count);
    std::uint32_t endOf(std::size_t i) const;

    const SegmentStorage* storage_ = nullptr;
    std::uint32_t textOffset_ = 0;
    std::uint32_t textLength_ = 0;
    std::uint32_t boundsOffset_ = 0;
    // The segment count, with `wideBit` for two-slot ends; `plainShape` for
    // one unhighlighted segment holding the whole text.
    std::uint32_t shape_ = 0;
};

}  // namespace kelvane
