#pragma once

#include <cstddef>

namespace kelvane {

// Uninitialised memory for a large buffer. From 2 MB on it starts on a 2 MB
// boundary and its whole 2 MB pages are advised into huge pages, so filling
// it takes one fault per 2 MB rather than one per 4 KB (see HugePages.h);
// smaller sizes are plain allocations.
class HugePageMemory {
public:
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    HugePageMemory() = default;
    explicit HugePageMemory(std::size_t size);
    ~HugePageMemory();
    HugePageMemory(HugePageMemory&& other) noexcept;
    HugePageMemory& operator=(HugePageMemory&& other) noexcept;
    HugePageMemory(const HugePageMemory&) = delete;
    HugePageMemory& operator=(const HugePageMemory&) = delete;

    char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kelvane
