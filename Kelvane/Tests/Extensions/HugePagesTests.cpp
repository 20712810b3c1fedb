/*
 * Checks how reserveInHugePages gives a vector more room: it grows at least twofold, moves the
 * items over and leaves a vector with enough room alone.
 */
#include <kelvane/Extensions/HugePages.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace huge_pages_tests {

using namespace kelvane;

TEST(HugePagesTest, RoomGrowsAtLeastTwofoldMovingTheItemsAndEnoughRoomIsLeftAlone) {
    std::vector<std::string> items{std::string(40, 'a'), "short", std::string(64, 'b')};
    // Brings the capacity down to the three items, so that asking for a fourth has to grow it and
    // twice the room is six.
    items.shrink_to_fit();
    // Sixty-four characters are too many for a string's inline buffer, so a move hands over this
    // heap address while a copy would get another.
    const char* longText = items[2].data();

    reserveInHugePages(items, items.size() + 1);
    EXPECT_GE(items.capacity(), 6u);
    EXPECT_EQ(items, (std::vector<std::string>{std::string(40, 'a'), "short", std::string(64, 'b')}));
    // Moved, not copied.
    EXPECT_EQ(items[2].data(), longText);

    const std::string* room = items.data();
    reserveInHugePages(items, items.capacity());
    EXPECT_EQ(items.data(), room);

    // Megabytes: the advised room holds what is written to it.
    std::vector<std::uint64_t> numbers{1, 2, 3};
    reserveInHugePages(numbers, std::size_t{3} << 20);
    // Stops at the capacity, so no push reallocates and the whole room is written. Index 3 gets 4
    // times the factor, hence i + 1 in the check below.
    for (std::uint64_t i = 4; numbers.size() < numbers.capacity(); ++i) numbers.push_back(i * 2654435761u);
    bool kept = numbers[0] == 1 && numbers[1] == 2 && numbers[2] == 3;
    for (std::size_t i = 3; kept && i < numbers.size(); ++i) kept = numbers[i] == (i + 1) * 2654435761u;
    EXPECT_TRUE(kept);

    // Room made resident ahead keeps the items moved into it.
    std::vector<std::string> resident{std::string(40, 'c')};
    reserveInHugePages(resident, std::size_t{1} << 16, std::size_t{1} << 16);
    EXPECT_GE(resident.capacity(), std::size_t{1} << 16);
    EXPECT_EQ(resident, std::vector<std::string>{std::string(40, 'c')});
}

}  // namespace huge_pages_tests
