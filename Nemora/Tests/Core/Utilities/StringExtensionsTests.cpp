/*
 * Pins down four string helpers through tables of input and expected output: flattening text to
 * one line, dropping a short hash, searching text and cutting a path.
 */
#include "Core/Utilities/StringExtensions.h"

#include <gtest/gtest.h>

namespace string_extensions_tests {

using namespace nemora;

// A run of line breaks becomes one space and the ends are trimmed, but other spaces stay. So "a\n
// \nb" gives five: one for each break and the three between them.
TEST(StringExtensionsTest, SingleLine) {
    const std::pair<QString, QString> cases[] = {
        {"Fix the build\n\nand the tests\r\nplease", "Fix the build and the tests please"},
        {"a\n   \nb", "a     b"},  // a line of spaces is not empty
        {"\n\r\n\u2028\u2029\u0085\v\f", ""},
        {"  padded  \n", "padded"},
        {"one\u2028two\u0085three", "one two three"},
        {"inner  spaces stay", "inner  spaces stay"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(singleLine(input), expected) << input.toStdString();
}

// The prefix is exactly seven hexadecimal digits in either case plus one space, and something must
// follow it. Leading spaces are skipped, while a second space after the hash belongs to the
// message.
TEST(StringExtensionsTest, StrippingStashHashPrefix) {
    const std::pair<QString, QString> cases[] = {
        {"abc1234 WIP on main", "WIP on main"},
        {"ABCDEF0 message", "message"},
        {"abc12345 message", "abc12345 message"},  // eight characters
        {"abz1234 message", "abz1234 message"},    // not hexadecimal
        {"abc1234", "abc1234"},                    // nothing after the hash
        {"abc1234 ", "abc1234 "},
        {"abc1234  two spaces", " two spaces"},
        {"   abc1234 leading", "leading"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(strippingStashHashPrefix(input), expected) << input.toStdString();
}

// Text and query are folded alike, so accents may stand on either side. An empty query matches
// nothing, not even empty text.
TEST(StringExtensionsTest, MatchesIgnoresCaseAndDiacritics) {
    EXPECT_TRUE(matches("Réparer le café", "cafe"));
    EXPECT_TRUE(matches("Réparer le café", "REPARER"));
    EXPECT_TRUE(matches("Fix naive parser", "naïve"));
    EXPECT_TRUE(matches("Straße", "STRASSE"));  // full case folding
    EXPECT_FALSE(matches("Réparer", "reparez"));
    EXPECT_FALSE(matches("anything", ""));
    EXPECT_FALSE(matches("", ""));
}

// The cut comes after the last slash, which stays with the folder, so joining both parts gives the
// input again.
TEST(StringExtensionsTest, SplitPath) {
    const std::pair<QString, PathParts> cases[] = {
        {"README.md", {"", "README.md"}},
        {"src/app/main.cpp", {"src/app/", "main.cpp"}},
        {"/root.txt", {"/", "root.txt"}},
        {"folder/", {"folder/", ""}},
        {"", {"", ""}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(splitPath(input), expected) << input.toStdString();
}

}  // namespace string_extensions_tests
