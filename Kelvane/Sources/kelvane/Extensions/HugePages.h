#pragma once

#include <kelvane/Extensions/PagePopulation.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace kelvane {

// Asks the kernel to back the whole 2 MB pages inside [data, data + size)
// with huge pages. Filling megabytes of fresh memory is mostly page faults;
// a huge page takes one fault per 2 MB instead of one per 4 KB. Smaller
// buffers, and memory around the buffer, are left as they are.
void adviseHugePages(void* data, std::size_t size) noexcept;

// Room for at least `wanted` items, at least doubling what there was. The
// new room is advised before anything is written to it, so a list of many
// megabytes fills in huge pages; the items move over. The room for the
// first `filledSoon` items is made resident in one call before they do.
template <typename T>
void reserveInHugePages(std::vector<T>& items, std::size_t wanted, std::size_t filledSoon = 0) {
    if (wanted <= items.capacity()) return;
    std::vector<T> grown;
    grown.reserve(std::max(wanted, 2 * items.capacity()));
    adviseHugePages(grown.data(), grown.capacity() * sizeof(T));
    populatePages(grown.data(), std::min(filledSoon, grown.capacity()) * sizeof(T));
    std::move(items.begin(), items.end(), std::back_inserter(grown));
    items.swap(grown);
}

}  // namespace kelvane
