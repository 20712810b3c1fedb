#pragma once

namespace nemora {

// A spring given by its duration (the period of the undamped motion) and its
// bounce (0: critically damped, towards 1: springier), moving from a start
// value to 0 with no initial velocity.
class DecayingSpring {
public:
    DecayingSpring(double duration, double bounce);

    // The value at `time` seconds of a motion that starts at `from`.
    double value(double from, double time) const;

private:
    double omega_;     // undamped angular frequency
    double dampingRatio_;
};

}  // namespace nemora
