#pragma once

#include "DesignSystem/Tables/HunkSegment.h"

#include <QPoint>
#include <QPointer>
#include <QSize>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

class QAbstractScrollArea;

namespace nemora {

// One pane of a scroll-synchronised set: its scroll area, row height and hunk
// layout. Positions are read from and written to the scroll bars.
class ScrollSyncEntry {
public:
    struct Location {
        std::size_t segIndex;
        double fraction;  // 0 at the segment's first row, 1 at its end
    };

    // The row height is the table's at registration, 16 for other scroll areas.
    explicit ScrollSyncEntry(QAbstractScrollArea* scrollArea);

    QAbstractScrollArea* scrollArea() const { return scrollArea_.data(); }
    double rowHeight() const { return rowHeight_; }

    // Stores the layout; then re-centres a jumped-to hunk when it is still
    // wanted, else applies a pending vertical position.
    void setSegments(std::vector<HunkSegment> segments);
    const std::vector<HunkSegment>& segments() const { return segments_; }
    bool hasSegments() const { return !segments_.empty(); }

    std::optional<std::size_t> segIndex(int hunkID) const;
    // How many gap segments come before the given segment.
    std::size_t gapOrdinal(std::size_t segIndex) const;
    std::optional<std::size_t> segIndexForGapOrdinal(std::size_t ordinal) const;
    // The segment holding a fractional row; a row past the end belongs to the
    // last segment, a row before the first to none.
    std::optional<Location> segmentAndFraction(double row) const;

    // The vertical position that puts the row in the middle of the view.
    double centeredY(int row) const;

    QPoint origin() const;
    QSize clipSize() const;
    int maxX() const;
    int maxY() const;
    // The viewport has a size and the scroll range has caught up with the content.
    bool isLaidOut() const;
    void scrollTo(QPoint origin);

    std::optional<double> targetY;
    std::optional<int> targetHunkID;

private:
    QPointer<QAbstractScrollArea> scrollArea_;
    double rowHeight_;
    std::vector<HunkSegment> segments_;
    std::unordered_map<int, std::size_t> hunkIDToSegIndex_;
    std::vector<std::size_t> gapSegIndices_;
};

}  // namespace nemora
