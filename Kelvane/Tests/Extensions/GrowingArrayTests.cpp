#include <kelvane/Extensions/GrowingArray.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace growing_array_tests {

using namespace kelvane;

// A size that divides no page, so item and page boundaries never line up.
struct Record {
    std::uint32_t a, b, c, d, e;
};

Record recordFor(std::uint32_t i) { return {i, i * 3, i ^ 0x5555u, ~i, i + 7}; }

bool sameRecord(const Record& x, const Record& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e;
}

// Every item kept across the move from the heap to a mapping and the
// mapping's moves, in the array, in a copy and after a move.
TEST(GrowingArrayTest, KeepsEveryItemAcrossEachKindOfGrowth) {
    constexpr std::uint32_t count = 200'000;  // 4 MB of records
    GrowingArray<Record> grown, reserved;
    for (std::uint32_t i = 0; i < count; ++i) {
        grown.push_back(recordFor(i));
        reserved.reserveMore(1);
        reserved.push_back(recordFor(i));
    }
    const GrowingArray<Record> copy = grown;
    GrowingArray<Record> moved = std::move(reserved);
    EXPECT_EQ(reserved.size(), 0u);
    for (const GrowingArray<Record>* array : std::vector<const GrowingArray<Record>*>{&grown, &copy, &moved}) {
        ASSERT_EQ(array->size(), count);
        for (std::uint32_t i = 0; i < count; i += 997) ASSERT_TRUE(sameRecord((*array)[i], recordFor(i))) << i;
        EXPECT_TRUE(sameRecord((*array)[count - 1], recordFor(count - 1)));
    }

    moved.resize(10);
    moved.resize(20'000);
    EXPECT_TRUE(sameRecord(moved[9], recordFor(9)));
    EXPECT_TRUE(sameRecord(moved[10], Record{}));
    EXPECT_TRUE(sameRecord(moved[19'999], Record{}));

    // Zeroed anew: over items held, in a small block, and in a mapping of
    // its own that is only made resident.
    GrowingArray<Record> small, large;
    moved.assignZeroed(30'000);
    small.assignZeroed(10);
    large.assignZeroed(count);
    for (const auto& [array, size] : std::vector<std::pair<const GrowingArray<Record>*, std::size_t>>{
             {&moved, 30'000}, {&small, 10}, {&large, count}}) {
        ASSERT_EQ(array->size(), size);
        for (std::size_t i = 0; i < size; ++i) ASSERT_TRUE(sameRecord((*array)[i], Record{})) << i << " of " << size;
    }
}

// Room asked for is resident; the rest of a large block's mapping is not,
// so a block mapped larger than it holds costs only what it holds: after a
// move to a larger mapping, and in a block of megabytes, whose whole 2 MB
// pages may be huge ones but whose tail must not round up to one.
TEST(GrowingArrayTest, MakesResidentOnlyTheRoomAskedFor) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto residentPages = [page](const GrowingArray<char>& text, std::size_t mapped) {
        std::vector<unsigned char> flags(mapped / page);
        EXPECT_EQ(::mincore(const_cast<char*>(text.data()), mapped, flags.data()), 0);
        std::size_t resident = 0;
        for (unsigned char flag : flags) resident += flag & 1;
        return resident;
    };
    constexpr std::size_t megabyte = std::size_t{1} << 20;
    GrowingArray<char> moved;
    moved.reserve(megabyte);
    moved.reserve(megabyte + 1);  // moves to a larger mapping
    ASSERT_GE(moved.capacity(), megabyte + 1);
    const std::size_t asked = megabyte + page;
    EXPECT_GE(residentPages(moved, (moved.capacity() + page - 1) / page * page), megabyte / page);
    EXPECT_LE(residentPages(moved, (moved.capacity() + page - 1) / page * page), asked / page + 1);
    EXPECT_GT(moved.capacity(), asked * 2) << "the larger mapping grows the block fourfold";

    // Reserved at once, and grown into a mapping four times the room.
    for (const auto& [first, size] : std::vector<std::pair<std::size_t, std::size_t>>{
             {5 * megabyte + 3 * page, 5 * megabyte + 3 * page}, {9 * megabyte, 9 * megabyte},
             {3 * megabyte, 4 * megabyte + 2 * page}}) {
        GrowingArray<char> large;
        large.reserve(first);
        large.reserve(size);
        const std::size_t mapped = (large.capacity() + page - 1) / page * page;
        EXPECT_GE(residentPages(large, mapped), size / page) << size;
        EXPECT_LE(residentPages(large, mapped), size / page + 1) << size;
        for (std::size_t i = 0; i < size; i += page) large.data()[i] = static_cast<char>(i / page);
        const std::size_t last = (size - 1) / page;
        EXPECT_EQ(large.data()[last * page], static_cast<char>(last));
    }
}

}  // namespace growing_array_tests
