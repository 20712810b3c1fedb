#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace nemora {

// The screenshot run's one way to wait: events run until a condition holds,
// for at most a bound. Nothing here sleeps; a timer at the bound wakes the
// loop when no event comes.
class SceneWait {
public:
    static constexpr std::chrono::milliseconds loadBound{60000};
    // A spinner never settles: the picture is taken at this bound.
    static constexpr std::chrono::milliseconds settleBound{3000};
    // How long a window stays unpainted before it counts as still: a few
    // frames, longer than the gaps inside any motion of the design.
    static constexpr std::chrono::milliseconds stillPeriod{120};

    // True once `done` holds, false when the bound passed first.
    static bool until(const std::function<bool()>& done, std::chrono::milliseconds bound = loadBound);
    // As until(), but throws naming `what` when the bound passed.
    static void require(const std::function<bool()>& done, const QString& what,
                        std::chrono::milliseconds bound = loadBound);
    // Runs events until nothing in `widget`'s window has painted for
    // stillPeriod (motions ended, layouts done); false at the bound.
    static bool settle(QWidget& widget, std::chrono::milliseconds bound = settleBound);
};

}  // namespace nemora
