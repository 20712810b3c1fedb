/*
 * Gives each diff line a small handle on shared, reference-counted storage: a text range plus a
 * `shape_` that tells how to find the segment ends. Lists are built from Segment values or placed
 * over existing storage by the static makers; copies add a reference and moves hand theirs over.
 * Each reader branches on `shape_` first: one plain segment, a deferred word difference looked up
 * in the storage, or a count of stored ends. Ends are relative to the line's own text, and a
 * segment begins where the one before it ends.
 */
#include <kelvane/Diffing/SegmentList.h>

#include <kelvane/Diffing/SegmentStorage.h>

#include <stdexcept>
#include <utility>

namespace kelvane {

SegmentList::SegmentList(std::initializer_list<Segment> segments) { build(segments.begin(), segments.size()); }

SegmentList::SegmentList(const std::vector<Segment>& segments) { build(segments.data(), segments.size()); }

void SegmentList::build(const Segment* first, std::size_t count) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) length += first[i].text.size();
    // An empty list keeps the default members: no storage, and a count of zero.
    if (count == 0) return;
    // Checked before the storage is created, so a line that is too long leaves nothing to release.
    if (length > SegmentStorage::wideLimit) throw std::length_error("diff line too long");
    SegmentStorage* storage = SegmentStorage::create(length);
    // No retain here: the reference that comes with the new storage is the one the destructor
    // gives back.
    storage_ = storage;
    textLength_ = static_cast<std::uint32_t>(length);
    for (std::size_t i = 0; i < count; ++i) storage->appendText(first[i].text);
    // A single unhighlighted segment needs no stored end, as textLength_ already gives it.
    if (count == 1 && !first[0].isHighlighted) {
        shape_ = plainShape;
        return;
    }
    const bool wide = length > SegmentStorage::narrowLimit;
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Ends are running totals: the texts "ab" and "cde" are stored as 2 and 5. Only the place
        // of the first is kept, and later ends are found by index from there.
        end += static_cast<std::uint32_t>(first[i].text.size());
        const std::uint32_t at = storage->appendBound(end, first[i].isHighlighted, wide);
        if (i == 0) boundsOffset_ = at;
    }
    shape_ = static_cast<std::uint32_t>(count) | (wide ? wideBit : 0);
}

// Adds the reference that plainCounted expects its caller to have taken.
SegmentList SegmentList::plain(const SegmentStorage* storage, std::uint32_t textOffset, std::uint32_t length) {
    SegmentStorage::retain(storage);
    return plainCounted(storage, textOffset, length);
}

SegmentList SegmentList::cut(const SegmentStorage* storage, std::uint32_t textOffset, std::uint32_t length,
                             std::uint32_t boundsOffset, std::uint32_t count, bool wide) {
    SegmentList list;
    SegmentStorage::retain(storage);
    list.storage_ = storage;
    list.textOffset_ = textOffset;
    list.textLength_ = length;
    list.boundsOffset_ = boundsOffset;
    list.shape_ = count | (wide ? wideBit : 0);
    return list;
}

SegmentList::~SegmentList() { SegmentStorage::release(storage_); }

// Defined here because copyEach in the header sees only a forward declaration of SegmentStorage.
// Its first call there passes null and a count of 0.
void SegmentList::retainMany(const SegmentStorage* storage, std::size_t count) noexcept {
    SegmentStorage::retain(storage, count);
}

// Leaves the offsets and the shape as they were; copyEach overwrites them right after.
void SegmentList::release() noexcept {
    SegmentStorage::release(storage_);
    storage_ = nullptr;
}

SegmentList::SegmentList(const SegmentList& other) noexcept
    : storage_(other.storage_),
      textOffset_(other.textOffset_),
      textLength_(other.textLength_),
      boundsOffset_(other.boundsOffset_),
      shape_(other.shape_) {
    SegmentStorage::retain(storage_);
}

// The reference moves without being counted. The source ends with shape 0, so it reads as an empty
// list and not as one plain segment without storage.
SegmentList::SegmentList(SegmentList&& other) noexcept
    : storage_(std::exchange(other.storage_, nullptr)),
      textOffset_(std::exchange(other.textOffset_, 0)),
      textLength_(std::exchange(other.textLength_, 0)),
      boundsOffset_(std::exchange(other.boundsOffset_, 0)),
      shape_(std::exchange(other.shape_, 0)) {}

SegmentList& SegmentList::operator=(const SegmentList& other) noexcept {
    if (this == &other) return *this;
    SegmentStorage::retain(other.storage_);
    SegmentStorage::release(storage_);
    storage_ = other.storage_;
    textOffset_ = other.textOffset_;
    textLength_ = other.textLength_;
    boundsOffset_ = other.boundsOffset_;
    shape_ = other.shape_;
    return *this;
}

SegmentList& SegmentList::operator=(SegmentList&& other) noexcept {
    if (this == &other) return *this;
    // The list's own reference goes first; the other's is then taken over, so the count of the new
    // storage does not change.
    SegmentStorage::release(storage_);
    storage_ = std::exchange(other.storage_, nullptr);
    textOffset_ = std::exchange(other.textOffset_, 0);
    textLength_ = std::exchange(other.textLength_, 0);
    boundsOffset_ = std::exchange(other.boundsOffset_, 0);
    shape_ = std::exchange(other.shape_, 0);
    return *this;
}

// The view points into the storage and stays valid only while some list still holds a reference to
// it.
std::string_view SegmentList::text() const {
    if (!storage_) return {};
    return storage_->text(textOffset_, textLength_);
}

std::size_t SegmentList::size() const {
    // Both special shapes have wideBit set, so they must be tested before the mask below, which
    // would otherwise turn them into huge counts.
    if (shape_ == plainShape) return 1;
    if (shape_ == deferredShape) {
        const DeferredWordDiff::Line line = storage_->deferredLine(boundsOffset_);
        // A deferred line that was not cut into words counts as one plain segment.
        return line.cut.cut ? line.cut.count : 1;
    }
    return shape_ & ~wideBit;
}

// `i` must be below size(); there is no check here. For a deferred line boundsOffset_ is an index
// into the storage's word differences, not a slot.
std::uint32_t SegmentList::endOf(std::size_t i) const {
    if (shape_ == plainShape) return textLength_;
    if (shape_ == deferredShape) {
        const DeferredWordDiff::Line line = storage_->deferredLine(boundsOffset_);
        if (!line.cut.cut) return textLength_;
        return SegmentStorage::endIn(line.slots + line.cut.first, i, line.cut.wide);
    }
    return storage_->boundEnd(boundsOffset_, i, (shape_ & wideBit) != 0);
}

std::string_view SegmentList::textAt(std::size_t i) const {
    // With ends 2 and 5, segment 1 begins at 2 and has 3 bytes.
    const std::uint32_t begin = i == 0 ? 0 : endOf(i - 1);
    return text().substr(begin, endOf(i) - begin);
}

bool SegmentList::isHighlightedAt(std::size_t i) const {
    if (shape_ == plainShape) return false;
    if (shape_ == deferredShape) {
        const DeferredWordDiff::Line line = storage_->deferredLine(boundsOffset_);
        return line.cut.cut && SegmentStorage::highlightedIn(line.slots + line.cut.first, i, line.cut.wide);
    }
    return storage_->boundHighlighted(boundsOffset_, i, (shape_ & wideBit) != 0);
}

SegmentList::operator std::vector<Segment>() const {
    std::vector<Segment> result;
    result.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) result.push_back((*this)[i]);
    return result;
}

bool operator==(const SegmentList& a, const SegmentList& b) {
    if (a.size() != b.size()) return false;
    // Two lists at the same place in the same storage are equal without reading any text. Others
    // are compared segment by segment, so lists with different storage or shapes can still be
    // equal.
    if (a.storage_ == b.storage_ && a.textOffset_ == b.textOffset_ && a.textLength_ == b.textLength_ &&
        a.boundsOffset_ == b.boundsOffset_ && a.shape_ == b.shape_) {
        return true;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.isHighlightedAt(i) != b.isHighlightedAt(i) || a.textAt(i) != b.textAt(i)) return false;
    }
    return true;
}

bool operator==(const SegmentList& a, const std::vector<Segment>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // An id must match its position, so a vector with the right texts but other ids is not
        // equal.
        if (b[i].id != static_cast<int>(i) || a.isHighlightedAt(i) != b[i].isHighlighted || a.textAt(i) != b[i].text) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvane
