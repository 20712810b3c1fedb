#pragma once

namespace nemora {

// A spring moving a value from 0 to 1, starting at rest: `response` is the
// period of the undamped oscillation in seconds, `dampingFraction` 1 for
// critical damping, less for a bounce.
class DampedSpring {
public:
    constexpr DampedSpring(double response, double dampingFraction)
        : response_(response), dampingFraction_(dampingFraction) {}

    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }

    // Where the value is `seconds` after the start.
    double position(double seconds) const;
    // How long until the value stays within a thousandth of 1.
    double settlingDuration() const;
    // position() at `fraction` of settlingDuration(), exactly 0 and 1 at the
    // ends, so that it serves as the curve of a finite animation.
    double progress(double fraction) const;

private:
    double response_;
    double dampingFraction_;
};

}  // namespace nemora
