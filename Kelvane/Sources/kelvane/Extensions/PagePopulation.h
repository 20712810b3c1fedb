#pragma once

#include <cstddef>

namespace kelvane {

// Makes the whole pages inside [data, data + size) resident and writable in
// one call, for a buffer about to be filled. Filling megabytes of fresh
// memory is otherwise one page fault per 4 KB, and on a virtual machine a
// fault costs many times what the kernel's own loop over the same pages
// does. Nothing is written: pages already resident keep their bytes. Where
// the kernel cannot (before Linux 5.14), the pages fault in as they are
// written, as without the call. Buffers under 64 KB are left to fault in.
void populatePages(void* data, std::size_t size) noexcept;

// Gives the whole pages inside [data, data + size) back to the system, for
// the unused end of a buffer made resident for more than it took: their
// bytes are gone, and they fault in afresh if written again. Under 64 KB
// nothing is done.
void releasePages(void* data, std::size_t size) noexcept;

}  // namespace kelvane
