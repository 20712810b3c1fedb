/*
 * Checks how a resolution splits its text into lines, from which value it counts as confident, and
 * how a downgrade lowers its confidence.
 */
#include "Core/Domain/Conflict/ConflictHunkResolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace conflict_hunk_resolution_tests {

using namespace nemora;

namespace {

ConflictHunkResolution resolution(int hunkID, std::string text, double confidence) {
    return {hunkID, std::move(text), "why", confidence, {}};
}

}  // namespace

TEST(ConflictHunkResolutionTest, LinesConfidenceAndDowngrade) {
    // Empty text means no lines at all, not one empty line, whereas a final line feed does add an
    // empty last line.
    EXPECT_TRUE(resolution(0, "", 0.5).resolvedLines().empty());
    EXPECT_EQ(resolution(0, "a\n", 0.5).resolvedLines(), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(resolution(0, "a\r\nb", 0.5).resolvedLines(), (std::vector<std::string>{"a", "b"}));
    // The limit of 0.7 is itself confident.
    EXPECT_TRUE(resolution(0, "a", 0.7).isConfident());
    EXPECT_FALSE(resolution(0, "a", 0.69).isConfident());

    EXPECT_EQ(resolution(3, "a", 0.9).downgraded(0.5, "checked"), (ConflictHunkResolution{3, "a", "why [checked]", 0.5, {}}));
    // The given value is a ceiling: 0.9 falls to 0.5, but 0.3 is already lower and stays.
    EXPECT_EQ(resolution(3, "a", 0.3).downgraded(0.5, "checked").confidence, 0.3);
}

}  // namespace conflict_hunk_resolution_tests
