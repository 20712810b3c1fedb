/*
 * Keeps the state of the branch popover: what it shows, whether it is pinned open and when it
 * closes, together with the pulse that follows a completed sync. Changes of state or pin end in a
 * recomputation of the pinned flag, which is announced only when it differs. A pulse waits until
 * no operation is active and a frame for its chip is known. The operation readers are only polled,
 * so operationsChanged has to be called when their answers change.
 */
#include "Features/CommitList/BranchPopoverController.h"

#include "Core/Utilities/Observable.h"
#include "DesignSystem/DesignKit.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace nemora {

BranchPopoverController::BranchPopoverController(EffectReader operationEffect, ActivityReader isOperationActive,
                                                 Clock& clock, QObject* parent)
    : QObject(parent), operationEffect_(std::move(operationEffect)), isOperationActive_(std::move(isOperationActive)),
      clock_(clock) {}

BranchPopoverController::~BranchPopoverController() {
    delayedClose_.cancel();
}

void BranchPopoverController::setState(std::optional<BranchPopoverState> state) {
    assignState(std::move(state), nullptr);
}

// The animation is stored before the signal, so that a slot can read the one meant for this
// change; null means none. The pin is recomputed last because it depends on the new state.
void BranchPopoverController::assignState(std::optional<BranchPopoverState> state, const DesignAnimation* animation) {
    stateAnimation_ = animation;
    if (assignIfChanged(state_, std::move(state))) emit stateChanged();
    updatePinned();
}

void BranchPopoverController::setPinnedChip(std::optional<std::string> name) {
    pinnedChip_ = std::move(name);
    updatePinned();
}

// A pinned name counts only while a popover is open. Without one, a running or just finished
// operation pins the popover if it concerns any chip listed there.
bool BranchPopoverController::isPinned() const {
    if (!state_) return false;
    if (pinnedChip_) return true;
    const std::optional<BranchChipOperationEffect> effect = operationEffect_ ? operationEffect_() : std::nullopt;
    if (!effect) return false;
    return std::any_of(state_->filteredChips.begin(), state_->filteredChips.end(),
                       [&effect](const BranchChipDisplay& chip) { return effect->matches(chip); });
}

void BranchPopoverController::updatePinned() {
    if (assignIfChanged(wasPinned_, isPinned())) emit isPinnedChanged();
}

void BranchPopoverController::operationsChanged() {
    updatePinned();
    // A pulse that waited for the operations to end goes to the chip's
    // last known frame.
    if (!pendingSyncCompletionBranch_ || (isOperationActive_ && isOperationActive_())) return;
    // A copy, because fireSyncPulse resets the member before it reads its argument.
    const std::string branch = *pendingSyncCompletionBranch_;
    // The popover's chip is preferred to the row's. With neither frame known the branch keeps
    // waiting, and handleRowChipFrameChange fires the pulse later.
    if (const auto frame = popoverFrame(branch)) {
        fireSyncPulse(branch, *frame);
    } else if (const auto row = rowChipFrames_.find(branch); row != rowChipFrames_.end()) {
        fireSyncPulse(branch, row->second);
    }
}

bool BranchPopoverController::isInPopover(const std::string& name) const {
    if (!state_) return false;
    return std::any_of(state_->filteredChips.begin(), state_->filteredChips.end(),
                       [&name](const BranchChipDisplay& chip) { return chip.ref.name == name; });
}

// Frames outlive the popover that reported them, so the name must be in the open popover before
// its stored frame is used.
std::optional<QRectF> BranchPopoverController::popoverFrame(const std::string& name) const {
    if (!isInPopover(name)) return std::nullopt;
    const auto found = popoverChipFrames_.find(name);
    if (found == popoverChipFrames_.end()) return std::nullopt;
    return found->second;
}

void BranchPopoverController::clear() {
    if (!isPinned()) assignState(std::nullopt, nullptr);
}

// Unlike clear, this closes a pinned popover too.
void BranchPopoverController::closeForScroll() {
    if (state_) assignState(std::nullopt, nullptr);
}

// A ref that the open popover does not list drops any earlier pin.
void BranchPopoverController::pinForDelete(const kelvane::GitRef& ref) {
    setPinnedChip(isInPopover(ref.name) ? std::optional<std::string>(ref.name) : std::nullopt);
}

void BranchPopoverController::releasePin() {
    setPinnedChip(std::nullopt);
}

// Gives a waiting pulse its chance while the popover still shows the chip, then starts the delayed
// close. The row's frame is not tried here.
void BranchPopoverController::unpinned() {
    if (pendingSyncCompletionBranch_ && !(isOperationActive_ && isOperationActive_())) {
        const std::string branch = *pendingSyncCompletionBranch_;
        if (const auto frame = popoverFrame(branch)) fireSyncPulse(branch, *frame);
    }

    std::optional<std::string> shown;
    if (state_) shown = state_->commitID;
    const DesignAnimation* animation = closesInstantly_ ? nullptr : &DesignKit::Animation::easeOut200();
    // The flag set by handleRefDeleted serves one close only.
    closesInstantly_ = false;

    // A second call restarts the delay, so at most one close is waiting.
    delayedClose_.cancel();
    delayedClose_ = clock_.singleShot(closeDelay, this, [this, shown, animation] {
        // Pinned again during the delay, so the popover stays.
        if (isPinned()) return;
        // Reopened on another commit meanwhile: that popover stays.
        std::optional<std::string> now;
        if (state_) now = state_->commitID;
        if (now != shown) return;
        assignState(std::nullopt, animation);
    });
}

// The wait is cleared before the signal, so a frame reported from within a slot cannot fire the
// same pulse again. `branch` must not refer into the pending member.
void BranchPopoverController::fireSyncPulse(const std::string& branch, const QRectF& frame) {
    pendingSyncCompletionBranch_.reset();
    ++pulseSequence_;
    pulseEffect_ = BranchChipPulseEffect{BranchChipPulseRequest{pulseSequence_, branch}, frame};
    emit pulseEffectChanged();
}

// Only one branch can wait: a newer one replaces it, even while operations are active.
void BranchPopoverController::queueSyncCompletionPulse(const std::optional<std::string>& branch) {
    if (!branch) return;
    pendingSyncCompletionBranch_ = branch;
    if (isOperationActive_ && isOperationActive_()) return;
    if (const auto frame = popoverFrame(*branch)) {
        fireSyncPulse(*branch, *frame);
        return;
    }
    const auto row = rowChipFrames_.find(*branch);
    if (row != rowChipFrames_.end()) fireSyncPulse(*branch, row->second);
}

// The frame is recorded even during an operation, so that operationsChanged can use it afterwards.
void BranchPopoverController::handleRowChipFrameChange(const kelvane::GitRef& ref, const QRectF& frame) {
    rowChipFrames_[ref.name] = frame;
    if (isOperationActive_ && isOperationActive_()) return;
    if (pendingSyncCompletionBranch_ == ref.name) fireSyncPulse(ref.name, frame);
}

// Only stores the frame; a waiting pulse picks it up at the next operationsChanged or unpinned.
void BranchPopoverController::handlePopoverChipFrameChange(const kelvane::GitRef& ref, const QRectF& frame) {
    popoverChipFrames_[ref.name] = frame;
}

void BranchPopoverController::handleRefDeleted(const std::optional<std::string>& name) {
    // The pin goes with the ref; its release is announced once the list is
    // updated, so a delayed close it starts knows whether chips remain.
    pinnedChip_.reset();
    if (!name || !state_) {
        updatePinned();
        return;
    }
    const BranchPopoverState& shown = *state_;
    std::vector<BranchChipDisplay> remaining;
    std::copy_if(shown.filteredChips.begin(), shown.filteredChips.end(), std::back_inserter(remaining),
                 [&name](const BranchChipDisplay& chip) { return chip.ref.name != *name; });
    // Set before the pin change is announced, because a call to unpinned in answer reads it. If
    // dev is deleted from a popover listing main and dev, main remains and the flag is true; if
    // dev was the only chip, it is false and the popover closes with an animation.
    closesInstantly_ = !remaining.empty();
    if (remaining.size() == shown.filteredChips.size()) {
        updatePinned();
        return;
    }
    if (remaining.empty()) {
        assignState(std::nullopt, &DesignKit::Animation::easeOut200());
        return;
    }
    // `shown` refers into state_, so the next state is completed before it is assigned.
    BranchPopoverState next{shown.commitID, {}, std::move(remaining), shown.frame};
    std::copy_if(shown.chips.begin(), shown.chips.end(), std::back_inserter(next.chips),
                 [&name](const BranchChipDisplay& chip) { return chip.ref.name != *name; });
    assignState(std::move(next), &DesignKit::Animation::easeOut200());
}

// The waiting branch is dropped before the state changes, so that a slot answering the pin signal
// with unpinned has no old pulse to fire. pulseSequence_ is kept, so later ids go on growing.
void BranchPopoverController::reset() {
    rowChipFrames_.clear();
    popoverChipFrames_.clear();
    pendingSyncCompletionBranch_.reset();
    delayedClose_.cancel();
    closesInstantly_ = false;
    pinnedChip_.reset();
    assignState(std::nullopt, nullptr);
    if (pulseEffect_) {
        pulseEffect_.reset();
        emit pulseEffectChanged();
    }
}

}  // namespace nemora
