/*
 * Measures and moves one scroll area, and converts between pixel offsets, rows and the segments of
 * a hunk layout. setSegments rebuilds two indexes, hunk ID to segment and the ordered list of
 * gaps, which the lookups need to match segments_. The scroll area is not owned: once it is
 * destroyed, the scroll range reads as zero and moves do nothing.
 */
#include "DesignSystem/Tables/ScrollSyncEntry.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace nemora {

namespace {

constexpr double defaultRowHeight = 16;

}  // namespace

ScrollSyncEntry::ScrollSyncEntry(QAbstractScrollArea* scrollArea)
    : scrollArea_(scrollArea), rowHeight_(defaultRowHeight) {
    if (auto* table = qobject_cast<QTableView*>(scrollArea)) rowHeight_ = table->verticalHeader()->defaultSectionSize();
}

void ScrollSyncEntry::setSegments(std::vector<HunkSegment> segments) {
    segments_ = std::move(segments);
    hunkIDToSegIndex_.clear();
    gapSegIndices_.clear();
    // Indexes are appended in ascending order, which the binary search in gapOrdinal depends on.
    // If a hunk ID occurs twice, the later segment wins.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].hunkID) hunkIDToSegIndex_[*segments_[i].hunkID] = i;
        else gapSegIndices_.push_back(i);
    }
    if (!scrollArea_ || (!targetHunkID && !targetY)) return;
    // A view lays new rows out on a later turn; position against the new
    // scroll range, not the old one.
    if (auto* view = qobject_cast<QAbstractItemView*>(scrollArea_.data())) view->doItemsLayout();
    // A hunk that the new layout lacks falls through to targetY, which is capped at the new range
    // and used once.
    if (targetHunkID) {
        if (const auto index = segIndex(*targetHunkID)) {
            scrollTo(QPoint(origin().x(), static_cast<int>(std::lround(centeredY(segments_[*index].rowRange.lowerBound)))));
            return;
        }
    }
    if (targetY) {
        scrollTo(QPoint(origin().x(), static_cast<int>(std::lround(std::min<double>(*targetY, maxY())))));
        targetY.reset();
    }
}

std::optional<std::size_t> ScrollSyncEntry::segIndex(int hunkID) const {
    const auto found = hunkIDToSegIndex_.find(hunkID);
    if (found == hunkIDToSegIndex_.end()) return std::nullopt;
    return found->second;
}

// With gaps at segments 0, 2 and 4, segment 2 gives 1 and segment 3 gives 2.
std::size_t ScrollSyncEntry::gapOrdinal(std::size_t segIndex) const {
    return static_cast<std::size_t>(std::lower_bound(gapSegIndices_.begin(), gapSegIndices_.end(), segIndex) -
                                    gapSegIndices_.begin());
}

std::optional<std::size_t> ScrollSyncEntry::segIndexForGapOrdinal(std::size_t ordinal) const {
    if (ordinal >= gapSegIndices_.size()) return std::nullopt;
    return gapSegIndices_[ordinal];
}

std::optional<ScrollSyncEntry::Location> ScrollSyncEntry::segmentAndFraction(double row) const {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const HunkSegment::RowRange range = segments_[i].rowRange;
        const bool isLast = i + 1 == segments_.size();
        // Ranges are half-open, so a row on a boundary belongs to the later segment; only the last
        // one also takes rows beyond its end. In a range of 10 to 20, row 12.5 gives the fraction
        // 0.25.
        if (range.lowerBound > row || (row >= range.upperBound && !isLast)) continue;
        const double length = range.upperBound - range.lowerBound;
        const double fraction = length > 0 ? std::min((row - range.lowerBound) / length, 1.0) : 0.0;
        return Location{i, fraction};
    }
    return std::nullopt;
}

// Row 100 at height 16 in a 400 pixel view gives 1600 - 192 = 1408, then limited to the scroll
// range.
double ScrollSyncEntry::centeredY(int row) const {
    const double y = row * rowHeight_ - (clipSize().height() - rowHeight_) * 0.5;
    return std::clamp(y, 0.0, static_cast<double>(maxY()));
}

QPoint ScrollSyncEntry::origin() const {
    if (!scrollArea_) return {};
    return {scrollArea_->horizontalScrollBar()->value(), scrollArea_->verticalScrollBar()->value()};
}

QSize ScrollSyncEntry::clipSize() const {
    return scrollArea_ ? scrollArea_->viewport()->size() : QSize();
}

int ScrollSyncEntry::maxX() const {
    return scrollArea_ ? std::max(scrollArea_->horizontalScrollBar()->maximum(), 0) : 0;
}

int ScrollSyncEntry::maxY() const {
    return scrollArea_ ? std::max(scrollArea_->verticalScrollBar()->maximum(), 0) : 0;
}

bool ScrollSyncEntry::isLaidOut() const {
    if (!scrollArea_ || !scrollArea_->isVisible() || scrollArea_->viewport()->height() <= 0) return false;
    // A table lays its rows out on a later turn; until then the scroll range is stale.
    if (auto* table = qobject_cast<QTableView*>(scrollArea_.data())) {
        // The heights are in pixels, so the comparison fits a table that scrolls per pixel: 1600
        // of content in a 400 viewport needs a maximum of 1200.
        const int contentHeight = table->verticalHeader()->length();
        return maxY() == std::max(contentHeight - table->viewport()->height(), 0);
    }
    return true;
}

// Each scroll bar limits the value to its own range and signals its own change, so one call can
// cause two reports.
void ScrollSyncEntry::scrollTo(QPoint target) {
    if (!scrollArea_) return;
    scrollArea_->horizontalScrollBar()->setValue(target.x());
    scrollArea_->verticalScrollBar()->setValue(target.y());
}

}  // namespace nemora
