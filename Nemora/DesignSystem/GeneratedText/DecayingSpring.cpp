/*
 * Computes the closed-form position of a spring relaxing to 0, with no state between calls.
 */
#include "DesignSystem/GeneratedText/DecayingSpring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nemora {

// The limits keep the frequency finite at zero duration and the damping ratio at 0.001 or more, so
// the motion still dies away.
DecayingSpring::DecayingSpring(double duration, double bounce)
    : omega_(2 * std::numbers::pi / std::max(duration, 1e-6)), dampingRatio_(1 - std::clamp(bounce, 0.0, 0.999)) {}

double DecayingSpring::value(double from, double time) const {
    if (time <= 0) return from;
    const double decay = std::exp(-dampingRatio_ * omega_ * time);
    // Critical damping needs its own formula: `damped` would be 0 below and divide by zero.
    if (dampingRatio_ >= 1) return from * decay * (1 + omega_ * time);
    const double damped = omega_ * std::sqrt(1 - dampingRatio_ * dampingRatio_);
    return from * decay * (std::cos(damped * time) + dampingRatio_ * omega_ / damped * std::sin(damped * time));
}

}  // namespace nemora
