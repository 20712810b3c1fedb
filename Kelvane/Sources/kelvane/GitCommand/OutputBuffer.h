#pragma once

#include <kelvane/Extensions/HugePageMemory.h>

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelvane {

// Collects what git writes to a pipe. The first few hundred kilobytes go into
// one string; past that, the bytes land in blocks aligned to 2 MB and advised
// into huge pages, and are joined once at the end. A doubling string faults in
// every page of each copy it makes, one 4 KB fault at a time; in a virtual
// machine a fault costs microseconds, which for megabytes of diff adds up to
// more than parsing it.
class OutputBuffer {
public:
    // One read() of `fd` into the buffer; returns what read() returned.
    ssize_t readFrom(int fd);
    std::size_t size() const noexcept;
    // The whole output; the buffer is empty afterwards.
    std::string take();

    static constexpr std::size_t readChunk = 64 * 1024;  // the most one read takes into the string
    static constexpr std::size_t blockBytes = HugePageMemory::hugePage;
    static constexpr std::size_t textLimit = std::size_t{256} << 10;

private:
    std::string text_;
    std::vector<HugePageMemory> blocks_;
    std::size_t lastBlockUsed_ = 0;
};

}  // namespace kelvane
