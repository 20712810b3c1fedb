#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"
#include "Features/CommitList/BranchChipOperationEffect.h"
#include "Features/CommitList/BranchChipPulseEffect.h"
#include "Features/CommitList/BranchPopoverState.h"
#include "Features/CommitList/CommitListEventHandling.h"

#include <kelvane/Models/GitRef.h>

#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace nemora {

struct DesignAnimation;

// The state of the commit table's branch popover (the chips of one commit
// over its row's chip): opened and closed by the host, pinned open while a
// delete confirmation or a running ref operation concerns one of its chips,
// closed half a second after the pin goes, and the pulse that acknowledges
// a finished push or pull. Only `state`, `pulseEffect` and the pin notify;
// chip frames are plain maps, reported on every layout and never redrawing
// anything. GUI thread.
//
// The host calls unpinned() when isPinned() turns false (isPinnedChanged),
// releasePin() when a confirmation dialog finishes, closeForScroll() on a
// wheel event, and reset() when the repository screen goes away.
class BranchPopoverController : public QObject, public CommitListEventHandling {
    Q_OBJECT

public:
    using EffectReader = std::function<std::optional<BranchChipOperationEffect>()>;
    using ActivityReader = std::function<bool()>;

    static constexpr Clock::Duration closeDelay{500};

    // `operationEffect` reads the running ref operation as the chips show
    // it; `isOperationActive` whether any ref operation runs at all.
    BranchPopoverController(EffectReader operationEffect, ActivityReader isOperationActive, Clock& clock,
                            QObject* parent = nullptr);
    ~BranchPopoverController() override;

    const std::optional<BranchPopoverState>& state() const { return state_; }
    // The host opens (a chip hovered, a row's chips changed) and closes the
    // popover at once.
    void setState(std::optional<BranchPopoverState> state);
    const std::optional<BranchChipPulseEffect>& pulseEffect() const { return pulseEffect_; }
    bool isPinned() const;
    // How the last change of `state` is to be animated; null: at once.
    const DesignAnimation* stateAnimation() const { return stateAnimation_; }

    // CommitListEventHandling
    void clear() override;
    void queueSyncCompletionPulse(const std::optional<std::string>& branch) override;
    void handleRefDeleted(const std::optional<std::string>& name) override;

    void reset();
    // The pin went: a waiting pulse fires when its chip is listed and no
    // operation runs; the popover closes `closeDelay` later unless it is
    // pinned again or shows another commit by then.
    void unpinned();
    void releasePin();
    // A delete asked for on a chip the popover lists pins it; one asked for
    // elsewhere releases an old pin.
    void pinForDelete(const kelvane::GitRef& ref);
    // Closes even a pinned popover; the pin stays.
    void closeForScroll();
    void handleRowChipFrameChange(const kelvane::GitRef& ref, const QRectF& frame);
    void handlePopoverChipFrameChange(const kelvane::GitRef& ref, const QRectF& frame);

    // The running ref operations changed: re-reads the pin.
    void operationsChanged();

    // Whether the open popover lists a chip of this name.
    bool isInPopover(const std::string& name) const;

signals:
    void stateChanged();
    void pulseEffectChanged();
    void isPinnedChanged();

private:
    void assignState(std::optional<BranchPopoverState> state, const DesignAnimation* animation);
    void setPinnedChip(std::optional<std::string> name);
    void updatePinned();
    std::optional<QRectF> popoverFrame(const std::string& name) const;
    void fireSyncPulse(const std::string& branch, const QRectF& frame);

    EffectReader operationEffect_;
    ActivityReader isOperationActive_;
    Clock& clock_;
    std::optional<BranchPopoverState> state_;
    std::optional<BranchChipPulseEffect> pulseEffect_;
    std::optional<std::string> pinnedChip_;
    bool wasPinned_ = false;
    const DesignAnimation* stateAnimation_ = nullptr;
    std::unordered_map<std::string, QRectF> rowChipFrames_;
    std::unordered_map<std::string, QRectF> popoverChipFrames_;
    base::CancellationToken delayedClose_;
    bool closesInstantly_ = false;
    int pulseSequence_ = 0;
    std::optional<std::string> pendingSyncCompletionBranch_;
};

}  // namespace nemora
