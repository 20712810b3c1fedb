/*
 * Carries the scroll position of a leading pane over to the other registered panes.
 * scrollViewDidScroll receives a pane's report, announces the hunk at its middle and places each
 * peer, by matching segment when possible and by share of the scroll range otherwise. While the
 * group scrolls panes itself, scrollSource_ is set and incoming reports return at once, which
 * keeps panes from driving each other in a loop. scrollAll centres one hunk instead and leaves a
 * target on each entry that has it, so a later updateHunkMap can centre it again.
 */
#include "DesignSystem/Tables/ScrollSyncGroup.h"

#include "DesignSystem/Tables/ScrollSyncEntry.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nemora {

namespace {

// Moves smaller than half a pixel are not made, so a pane already in place
// causes no further report.
bool isNear(QPoint current, double x, double y) {
    return std::abs(current.x() - x) < 0.5 && std::abs(current.y() - y) < 0.5;
}

QPoint rounded(double x, double y) {
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

}  // namespace

// Sets the scroll source for its scope and puts back what was there before.
class ScrollSyncGroup::SourceMark {
public:
    // Marks may nest: a scrollSilently inside performStructuralUpdate hands back the structural
    // mark, so the rest of the update stays ignored.
    SourceMark(ScrollSyncGroup& group, ScrollSource source)
        : group_(group), previous_(std::exchange(group.scrollSource_, source)) {}
    ~SourceMark() { group_.scrollSource_ = previous_; }
    SourceMark(const SourceMark&) = delete;
    SourceMark& operator=(const SourceMark&) = delete;

private:
    ScrollSyncGroup& group_;
    std::optional<ScrollSource> previous_;
};

ScrollSyncGroup::ScrollSyncGroup(QObject* parent) : QObject(parent) {}

ScrollSyncGroup::~ScrollSyncGroup() = default;

void ScrollSyncGroup::registerScrollArea(QAbstractScrollArea* scrollArea) {
    // Entries of destroyed scroll areas are removed only here, so loops over entries_ must still
    // check scrollArea() for null.
    std::erase_if(entries_, [](const auto& entry) { return entry->scrollArea() == nullptr; });
    if (!scrollArea || entryFor(scrollArea)) return;
    entries_.push_back(std::make_unique<ScrollSyncEntry>(scrollArea));
}

void ScrollSyncGroup::updateHunkMap(std::vector<HunkSegment> segments, QAbstractScrollArea* scrollArea) {
    ScrollSyncEntry* entry = entryFor(scrollArea);
    if (!entry) return;
    // This is no SourceMark: a scroll reported during setSegments still moves the peers, and the
    // pointer only makes scrollViewDidScroll spare their targets.
    recentring_ = entry;
    entry->setSegments(std::move(segments));
    recentring_ = nullptr;
}

ScrollSyncEntry* ScrollSyncGroup::entryFor(const QAbstractScrollArea* scrollArea) const {
    if (!scrollArea) return nullptr;
    for (const auto& entry : entries_) {
        if (entry->scrollArea() == scrollArea) return entry.get();
    }
    return nullptr;
}

void ScrollSyncGroup::scrollViewDidScroll(QAbstractScrollArea* scrollArea) {
    if (scrollSource_) return;
    // Set before the signal and the peer moves, so scrolling done by a slot of visibleHunkChanged
    // is not taken as a lead either.
    SourceMark mark(*this, ScrollSource::programmatic);
    ScrollSyncEntry* source = entryFor(scrollArea);
    if (!source) return;
    source->targetY.reset();
    source->targetHunkID.reset();
    // A move the user made ends every pane's wish to keep a jumped-to hunk in
    // view; only a pane re-centring on its new content leaves its peers' wishes.
    if (source != recentring_) {
        for (const auto& entry : entries_) entry->targetHunkID.reset();
    }
    reportVisibleHunkIfNeeded(*source);
    syncPeers(*source);
}

// The row is fractional: offset 320 in a 400 pixel view with rows of 16 gives 520 / 16 = 32.5.
double ScrollSyncGroup::middleRow(const ScrollSyncEntry& entry) const {
    return (entry.origin().y() + entry.clipSize().height() * 0.5) / entry.rowHeight();
}

void ScrollSyncGroup::reportVisibleHunkIfNeeded(const ScrollSyncEntry& source) {
    if (!source.hasSegments()) return;
    const auto location = source.segmentAndFraction(middleRow(source));
    if (!location) return;
    const std::optional<int> hunkID = source.segments()[location->segIndex].hunkID;
    // A gap leaves the last reported hunk in place, so scrolling from a hunk into a gap and back
    // reports nothing.
    if (!hunkID || hunkID == lastReportedHunkID_) return;
    lastReportedHunkID_ = hunkID;
    emit visibleHunkChanged(*hunkID);
}

void ScrollSyncGroup::syncPeers(const ScrollSyncEntry& source) {
    const QPoint origin = source.origin();
    const double sourceX = std::max(origin.x(), 0);
    for (const auto& peer : entries_) {
        if (peer.get() == &source || !peer->scrollArea()) continue;
        const double x = std::min<double>(sourceX, peer->maxX());
        std::optional<double> y;
        if (source.hasSegments() && peer->hasSegments()) y = hunkAlignedY(source, *peer);
        // Also reached when both panes have layouts but the peer has no counterpart for the
        // segment.
        if (!y) y = proportionalY(origin.y(), source.maxY(), peer->maxY());
        if (isNear(peer->origin(), x, *y)) continue;
        peer->scrollTo(rounded(x, *y));
    }
}

// Puts the same fraction of the matching segment at the peer's middle. Gaps carry no ID and are
// matched by their order. A quarter into a hunk that spans the peer's rows 40 to 60 is row 45;
// with rows of 16 and a 400 pixel view that gives 720 - 200 = 520.
std::optional<double> ScrollSyncGroup::hunkAlignedY(const ScrollSyncEntry& source, const ScrollSyncEntry& peer) const {
    const auto location = source.segmentAndFraction(middleRow(source));
    if (!location) return std::nullopt;
    const HunkSegment& segment = source.segments()[location->segIndex];
    const std::optional<std::size_t> peerIndex = segment.hunkID
                                                     ? peer.segIndex(*segment.hunkID)
                                                     : peer.segIndexForGapOrdinal(source.gapOrdinal(location->segIndex));
    if (!peerIndex) return std::nullopt;
    const HunkSegment::RowRange range = peer.segments()[*peerIndex].rowRange;
    const double peerRow = range.lowerBound + location->fraction * (range.upperBound - range.lowerBound);
    const double y = peerRow * peer.rowHeight() - peer.clipSize().height() * 0.5;
    return std::clamp(y, 0.0, static_cast<double>(peer.maxY()));
}

// Offset 300 of 600 puts a peer with a maximum of 1000 at 500. A source that cannot scroll has no
// share to divide by, so its offset is used directly.
double ScrollSyncGroup::proportionalY(double sourceY, double sourceMaxY, double peerMaxY) {
    const double y = sourceMaxY > 0 ? peerMaxY * std::min(sourceY / sourceMaxY, 1.0) : sourceY;
    return std::clamp(y, 0.0, peerMaxY);
}

// Panes whose scroll area is gone do not hold a jump back, and a group without entries counts as
// ready.
bool ScrollSyncGroup::layoutIsReady() const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [](const auto& entry) { return !entry->scrollArea() || entry->isLaidOut(); });
}

void ScrollSyncGroup::scrollAll(int hunkID, std::optional<int> jumpVersion, int retriesLeft) {
    if (jumpVersion) {
        // The last version starts at 0, so a request with version 0 counts as done;
        // ScrollSyncState numbers its first request 1.
        if (*jumpVersion == lastAppliedJumpVersion_) return;
        lastAppliedJumpVersion_ = *jumpVersion;
        ++jumpRequest_;
    }
    if (scrollSource_) return;
    if (!layoutIsReady()) {
        // A call with retriesLeft 2 makes up to three attempts. Retries pass no version, since the
        // one recorded above would turn them away.
        if (retriesLeft >= 1) {
            // A newer jump drops this one's retries: a stale retry landing
            // after it would scroll the panes back to the older conflict.
            QTimer::singleShot(0, this, [this, hunkID, retriesLeft, request = jumpRequest_] {
                if (request == jumpRequest_) scrollAll(hunkID, std::nullopt, retriesLeft - 1);
            });
        }
        return;
    }
    SourceMark mark(*this, ScrollSource::programmatic);
    for (const auto& entry : entries_) {
        if (!entry->scrollArea()) continue;
        const auto index = entry->segIndex(hunkID);
        // A pane without the hunk stays where it is.
        if (!index) continue;
        const double y = entry->centeredY(entry->segments()[*index].rowRange.lowerBound);
        // The mark keeps the pane's own report from clearing this target while it is being
        // scrolled.
        entry->targetHunkID = hunkID;
        entry->targetY.reset();
        if (!isNear(entry->origin(), 0, y)) entry->scrollTo(rounded(0, y));
    }
}

void ScrollSyncGroup::scrollSilently(QAbstractScrollArea* scrollArea, QPoint origin) {
    if (!scrollArea) return;
    SourceMark mark(*this, ScrollSource::programmatic);
    // A temporary entry is enough to reach the scroll bars, so the area need not be registered and
    // the targets of a registered one stay as they are.
    ScrollSyncEntry(scrollArea).scrollTo(origin);
}

void ScrollSyncGroup::performStructuralUpdate(const std::function<void()>& update) {
    // Covers only scrolling that happens before update returns; what the update defers to a later
    // turn is outside the mark.
    SourceMark mark(*this, ScrollSource::structural);
    update();
}

}  // namespace nemora
