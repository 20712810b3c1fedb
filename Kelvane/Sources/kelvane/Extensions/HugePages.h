#pragma once

#include <cstddef>

namespace kelvane {

// Asks the kernel to back the whole 2 MB pages inside [data, data + size)
// with huge pages. Filling megabytes of fresh memory is mostly page faults;
// a huge page takes one fault per 2 MB instead of one per 4 KB. Smaller
// buffers, and memory around the buffer, are left as they are.
void adviseHugePages(void* data, std::size_t size) noexcept;

}  // namespace kelvane
