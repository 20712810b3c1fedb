#include "DesignSystem/DampedSpring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nemora {

namespace {

constexpr double tolerance = 0.001;

}  // namespace

double DampedSpring::position(double seconds) const {
    if (seconds <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response_;
    const double zeta = std::max(dampingFraction_, 0.0);
    if (zeta >= 1) {
        // Critically or over-damped: treated as critical, which never overshoots.
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    }
    const double decay = zeta * omega;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-decay * seconds) *
                   (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

double DampedSpring::settlingDuration() const {
    const double omega = 2 * std::numbers::pi / response_;
    const double zeta = std::max(dampingFraction_, 0.0);
    if (zeta >= 1) {
        // e^(-ωt)(1 + ωt) falls below the tolerance a little after ln(1/tol)/ω.
        double t = std::log(1 / tolerance) / omega;
        while (std::exp(-omega * t) * (1 + omega * t) > tolerance) t += 0.001;
        return t;
    }
    if (zeta == 0) return 10 * response_;  // never settles; cut off
    const double decay = zeta * omega;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    // The oscillation's envelope is e^(-decay t) * sqrt(1 + (decay/damped)^2).
    const double amplitude = std::sqrt(1 + (decay / damped) * (decay / damped));
    return std::log(amplitude / tolerance) / decay;
}

double DampedSpring::progress(double fraction) const {
    if (fraction <= 0) return 0;
    if (fraction >= 1) return 1;
    return position(fraction * settlingDuration());
}

}  // namespace nemora
