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

TEST(StringExtensionsTest, CharacterCountAgreesWithPrefixCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one cluster of three people
    const struct {
        std::string text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},
        {"e\u0301", 1},
        {"x" + family + "y", 3},
        {"\U0001F1E9\U0001F1EA", 1},  // a flag: two regional indicators
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
        EXPECT_EQ(prefixCharacters(c.text, c.count), c.text) << c.text;
        if (c.count > 0) {
            EXPECT_LT(prefixCharacters(c.text, c.count - 1).size(), c.text.size()) << c.text;
        }
    }
}
