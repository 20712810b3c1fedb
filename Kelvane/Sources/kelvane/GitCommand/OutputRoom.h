#pragma once

#include <cstddef>
#include <span>

namespace kelvane {

// A sink that keeps git's output whole in memory of its own: the runner
// reads straight into the room it gives, rather than into a buffer of the
// runner's that the sink then copies megabytes out of.
class OutputRoom {
public:
    virtual ~OutputRoom() = default;

    // Where the next bytes go: at least one byte, as near `wanted` as the
    // sink likes.
    virtual std::span<char> room(std::size_t wanted) = 0;
    // `count` bytes landed at the start of the room last given.
    virtual void filled(std::size_t count) = 0;
};

}  // namespace kelvane
