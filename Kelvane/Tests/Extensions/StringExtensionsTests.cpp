#include "Extensions/StringExtensions.h"

#include <gtest/gtest.h>

using namespace kelvane;

TEST(StringExtensionsTest, TrimmingRemovesUnicodeSpaceAndLineBreaksOnly) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases{
        {"", ""},
        {" \t\r\n", ""},
        {"  a b  ", "a b"},
        {"\u00a0x\u2029", "x"},
        {"\xff trailing ", "\xff trailing"},  // malformed bytes are kept, never eaten
        {"é\n", "é"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmed(c.in), c.out) << c.in;
}

TEST(StringExtensionsTest, HashHelpers) {
    EXPECT_EQ(shortHash("0123456789"), "0123456");
    EXPECT_EQ(shortHash("abc"), "abc");
    EXPECT_EQ(shortHash("a\r\nbcdefgh"), "a\r\nbcdef");
    EXPECT_TRUE(isValidSHA(std::string(40, 'a')));
    EXPECT_TRUE(isValidSHA(std::string(64, 'F')));
    EXPECT_FALSE(isValidSHA(std::string(41, 'a')));
    EXPECT_FALSE(isValidSHA(std::string(39, 'a') + "g"));
    EXPECT_EQ(stashId(2), "stash@{2}");
}
