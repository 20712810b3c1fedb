#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvane {

// The cores this process may run on: a process held to two cores gains
// nothing from eight threads but their switching.
std::size_t usableCores();

// Calls `work(begin, end)` for ranges that together cover [0, count), on up
// to `threads` threads (this one among them, never more than the usable
// cores), each range at least `minimum` long. `work` must not throw.
template <typename Work>
void forEachRange(std::size_t count, std::size_t minimum, std::size_t threads, Work work) {
    std::size_t parts = std::min({threads, usableCores(), minimum ? count / minimum : count});
    if (parts <= 1) {
        work(std::size_t{0}, count);
        return;
    }
    std::vector<std::thread> helpers;
    std::size_t begin = 0;
    try {
        for (std::size_t part = 1; part < parts; ++part) {
            const std::size_t end = count * part / parts;
            helpers.emplace_back([&work, begin, end] { work(begin, end); });
            begin = end;
        }
    } catch (const std::system_error&) {
        // No thread to spare: this one takes the rest.
    }
    work(begin, count);
    for (auto& helper : helpers) helper.join();
}

}  // namespace kelvane
