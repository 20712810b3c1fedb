#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kelvane {

// One entry of the stash list; `index` 0 is the newest and shifts whenever
// entries are pushed, popped or dropped.
struct Stash {
    std::string hash;
    std::int64_t index = 0;
    std::string message;
    std::chrono::system_clock::time_point date;

    Stash() = default;
    Stash(std::string hash, std::int64_t index, std::string message, std::chrono::system_clock::time_point date)
        : hash(std::move(hash)), index(index), message(std::move(message)), date(date) {}

    const std::string& id() const { return hash; }

    friend bool operator==(const Stash&, const Stash&) = default;
};

}  // namespace kelvane
