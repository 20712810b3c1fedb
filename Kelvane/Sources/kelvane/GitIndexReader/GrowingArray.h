#pragma once

#include <kelvane/Extensions/PagePopulation.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace kelvane {

// A vector of plain values that grows through realloc: a large block is
// remapped in place of being copied, so a listing of many megabytes touches
// each page once while it grows. Room asked for with `reserve` is made
// resident at once (see PagePopulation.h); room added by growing is not, as
// it may stay unused.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { append(other.data_, other.size_); }
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrowingArray& operator=(GrowingArray other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~GrowingArray() { std::free(data_); }

    void reserve(std::size_t count) {
        if (count <= capacity_) return;
        const std::size_t had = capacity_;
        grow(count);
        populatePages(data_ + had, (capacity_ - had) * sizeof(T));
    }
    void append(const T* items, std::size_t count) {
        if (count == 0) return;
        if (size_ + count > capacity_) grow(std::max(size_ + count, capacity_ < 16 ? 16 : capacity_ * 2));
        std::memcpy(data_ + size_, items, count * sizeof(T));
        size_ += count;
    }
    void push_back(const T& item) { append(&item, 1); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    void grow(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(data_, count * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = count;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace kelvane
