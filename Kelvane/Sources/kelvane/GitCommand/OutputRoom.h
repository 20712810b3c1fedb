#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace kelvane {

class FileMapping;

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
    // Copies `bytes` in, room by room.
    void fill(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::span<char> into = room(bytes.size());
            const std::size_t count = std::min(into.size(), bytes.size());
            std::memcpy(into.data(), bytes.data(), count);
            filled(count);
            bytes.remove_prefix(count);
        }
    }

    // Whether the sink would rather keep git's bytes where git wrote them
    // (see `keep`): the runner then has git write into a file in memory.
    virtual bool keepsInPlace() const { return false; }
    // The next bytes git wrote, readable in `mapping` for as long as it
    // lives. The sink keeps them there and returns true, or returns false
    // and has them copied into its room like any others.
    virtual bool keep(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping) {
        (void)bytes;
        (void)mapping;
        return false;
    }
};

}  // namespace kelvane
