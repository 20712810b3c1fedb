/*
 * Turns elapsed clock time into eased progress and calls onFrame_ about every 16 ms while a motion
 * runs. start_ holds the beginning of the motion and is empty when idle; frame_ holds the one
 * pending callback. Progress is computed on demand, so a late frame skips ahead rather than
 * slowing the motion.
 */
#include "DesignSystem/ClockedTransition.h"

#include <QWidget>

#include <algorithm>
#include <chrono>

namespace nemora {

ClockedTransition::ClockedTransition(QWidget& owner, Clock& clock, const DesignAnimation& motion,
                                     std::function<void()> onFrame)
    : owner_(owner), clock_(clock), motion_(motion), onFrame_(std::move(onFrame)) {
    if (!onFrame_) onFrame_ = [this] { owner_.update(); };
}

ClockedTransition::~ClockedTransition() {
    if (frame_) frame_->cancel();
}

void ClockedTransition::start() {
    start_ = clock_.now();
    scheduleFrame();
}

void ClockedTransition::finish() {
    if (frame_) frame_->cancel();
    frame_.reset();
    if (!start_) return;
    start_.reset();
    onFrame_();
}

bool ClockedTransition::isRunning() const {
    return start_ && timeFraction() < 1;
}

// The delay is taken off first: with a delay of 50 ms and a duration of 200 ms, 150 ms after the
// start gives 0.5.
double ClockedTransition::timeFraction() const {
    if (!start_) return 1;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - *start_) - motion_.delay;
    if (elapsed.count() <= 0) return 0;
    if (motion_.duration.count() <= 0) return 1;
    return std::min(1.0, static_cast<double>(elapsed.count()) / static_cast<double>(motion_.duration.count()));
}

double ClockedTransition::progress() const {
    const double fraction = timeFraction();
    return fraction >= 1 ? 1.0 : motion_.easing.valueForProgress(fraction);
}

double ClockedTransition::clampedProgress() const {
    return std::clamp(progress(), 0.0, 1.0);
}

void ClockedTransition::scheduleFrame() {
    if (frame_) return;
    frame_ = clock_.singleShot(frameInterval, &owner_, [this] {
        // Cleared first, since scheduleFrame() does nothing while a frame is pending. start_ is
        // cleared before the last onFrame_ call, so that call already sees the idle state.
        frame_.reset();
        if (!isRunning()) start_.reset();
        onFrame_();
        if (start_) scheduleFrame();
    });
}

}  // namespace nemora
