#include <kelvane/Extensions/HugePageMemory.h>

#include <new>
#include <utility>

#include <sys/mman.h>

namespace kelvane {

HugePageMemory::HugePageMemory(std::size_t size) : size_(size) {
    if (size == 0) return;
    if (size < hugePage) {
        data_ = static_cast<char*>(::operator new(size));
        return;
    }
    data_ = static_cast<char*>(::operator new(size, std::align_val_t{hugePage}));
    // Only advice: where the kernel has no huge pages, nothing changes. The
    // partial page at the end stays small, so no more is resident than used.
    ::madvise(data_, size / hugePage * hugePage, MADV_HUGEPAGE);
}

HugePageMemory::~HugePageMemory() {
    release();
}

HugePageMemory::HugePageMemory(HugePageMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

HugePageMemory& HugePageMemory::operator=(HugePageMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void HugePageMemory::release() noexcept {
    if (!data_) return;
    if (size_ < hugePage) {
        ::operator delete(data_);
    } else {
        ::operator delete(data_, std::align_val_t{hugePage});
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace kelvane
