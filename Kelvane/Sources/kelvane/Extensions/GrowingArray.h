#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace kelvane {

namespace growing_array {
// Moves a block of `bytes` to one of at least `wanted` bytes and sets `bytes`
// to what it holds. From 64 KB on, blocks are mappings of their own, moved
// by remapping rather than copying (glibc's realloc copies any block below
// its mmap threshold, and that threshold rises as large blocks are freed).
void* resize(void* data, std::size_t& bytes, std::size_t wanted);
// The size from which blocks are mappings of their own.
inline constexpr std::size_t mappedFrom = std::size_t{64} << 10;
void release(void* data, std::size_t bytes) noexcept;
// Makes bytes [from, to) of a block of `blockBytes` resident, in huge pages
// where the block is large enough.
void populate(void* block, std::size_t blockBytes, std::size_t from, std::size_t to) noexcept;
}  // namespace growing_array

// A vector of plain values whose large blocks grow by remapping, so a
// listing of many megabytes touches each page once while it grows. Room
// asked for with `reserve` or `reserveMore` is made resident at once, in
// huge pages where it can; room added by `append` is not, as it may stay
// unused.
// A large block maps more than it holds: pages are only made resident as
// room is asked for, and the block moves less often.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { append(other.data_, other.size_); }
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          bytes_(std::exchange(other.bytes_, 0)),
          resident_(std::exchange(other.resident_, 0)) {}
    GrowingArray& operator=(GrowingArray other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(bytes_, other.bytes_);
        std::swap(resident_, other.resident_);
        return *this;
    }
    ~GrowingArray() { growing_array::release(data_, bytes_); }

    void reserve(std::size_t count) {
        if (count > capacity_) grow(count);
        makeResident(count);
    }
    void append(const T* items, std::size_t count) {
        if (count == 0) return;
        std::memcpy(roomFor(count), items, count * sizeof(T));
        size_ += count;
    }
    // Room for `count` more items past the end, grown as `append` grows it
    // (not made resident), for a writer that fills it in place and then
    // takes what it wrote in with `commit`.
    T* roomFor(std::size_t count) {
        if (size_ + count > capacity_) grow(std::max(size_ + count, capacity_ < 16 ? 16 : capacity_ * 2));
        return data_ + size_;
    }
    void commit(std::size_t count) { size_ += count; }
    void push_back(const T& item) { append(&item, 1); }
    // Room for `count` more items, made resident, for an array known to be
    // filled as it grows. The room at least doubles, as in `append`.
    void reserveMore(std::size_t count) {
        if (size_ + count <= resident_) return;
        const std::size_t wanted = std::max(size_ + count, resident_ < 16 ? 16 : resident_ * 2);
        if (wanted > capacity_) grow(wanted);
        makeResident(std::min(wanted, capacity_));
    }
    // Drops the items from `count` on, or adds zeroed ones up to it.
    void resize(std::size_t count) {
        if (count > size_) {
            reserve(count);
            std::memset(static_cast<void*>(data_ + size_), 0, (count - size_) * sizeof(T));
        }
        size_ = count;
    }

    // Holds `count` zeroed items in a fresh block. A block the system maps
    // anew is zero already: it is only made resident, not written.
    void assignZeroed(std::size_t count) {
        if (data_ == nullptr && count * sizeof(T) >= growing_array::mappedFrom) {
            reserve(count);
            size_ = count;
            return;
        }
        size_ = 0;
        resize(count);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    // Items below `count` are resident from here on.
    void makeResident(std::size_t count) {
        if (count <= resident_) return;
        growing_array::populate(data_, bytes_, resident_ * sizeof(T), count * sizeof(T));
        resident_ = count;
    }
    void grow(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(growing_array::resize(data_, bytes_, count * sizeof(T)));
        capacity_ = bytes_ / sizeof(T);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // The block's own size, which a mapping rounds up to whole pages.
    std::size_t bytes_ = 0;
    // Items known to be resident: asked for with `reserve` or `reserveMore`.
    std::size_t resident_ = 0;
};

}  // namespace kelvane
