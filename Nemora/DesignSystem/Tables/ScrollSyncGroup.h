#pragma once

#include "DesignSystem/Tables/HunkSegment.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace nemora {

class ScrollSyncEntry;

// Keeps two or three side-by-side panes scrolling together: hunk by hunk (and
// gap by gap) when the panes know their hunk layout, proportionally otherwise;
// the horizontal position is shared as is. The pane the user scrolls leads;
// moves the group makes itself and table rebuilds are never taken as a lead.
class ScrollSyncGroup : public QObject {
    Q_OBJECT

public:
    enum class ScrollSource { structural, programmatic };

    explicit ScrollSyncGroup(QObject* parent = nullptr);
    ~ScrollSyncGroup() override;

    // Each pane registers its scroll area once; a second registration is ignored.
    void registerScrollArea(QAbstractScrollArea* scrollArea);
    void updateHunkMap(std::vector<HunkSegment> segments, QAbstractScrollArea* scrollArea);

    // Called from each pane's bounds observation.
    void scrollViewDidScroll(QAbstractScrollArea* scrollArea);

    // Centres the hunk in every pane that has it and leaves each at the left
    // edge. A version already carried out is not repeated. Before the panes are
    // laid out the jump is retried on the next event-loop turns, at most
    // `retriesLeft` times, then dropped silently.
    void scrollAll(int hunkID, std::optional<int> jumpVersion, int retriesLeft);

    // Moves one pane without moving the others.
    void scrollSilently(QAbstractScrollArea* scrollArea, QPoint origin);
    // Runs a reload or row patch whose scrolling must not move the peers.
    void performStructuralUpdate(const std::function<void()>& update);

    int lastAppliedJumpVersion() const { return lastAppliedJumpVersion_; }

signals:
    // The hunk in the middle of the leading pane changed; gaps are not reported.
    void visibleHunkChanged(int hunkID);

private:
    class SourceMark;

    ScrollSyncEntry* entryFor(const QAbstractScrollArea* scrollArea) const;
    void reportVisibleHunkIfNeeded(const ScrollSyncEntry& source);
    void syncPeers(const ScrollSyncEntry& source);
    std::optional<double> hunkAlignedY(const ScrollSyncEntry& source, const ScrollSyncEntry& peer) const;
    static double proportionalY(double sourceY, double sourceMaxY, double peerMaxY);
    double middleRow(const ScrollSyncEntry& entry) const;
    bool layoutIsReady() const;

    int lastAppliedJumpVersion_ = 0;
    // Counts jump requests, so that retries of a superseded one stop.
    int jumpRequest_ = 0;
    std::optional<int> lastReportedHunkID_;
    std::vector<std::unique_ptr<ScrollSyncEntry>> entries_;
    std::optional<ScrollSource> scrollSource_;
    // The entry whose new content is re-centring a jumped-to hunk.
    const ScrollSyncEntry* recentring_ = nullptr;
};

}  // namespace nemora
