/*
 * Checks how an incoming commit's title and diff hunks become unified-diff text, and when there is
 * no text at all. The line() helper splits a diff line into segments, so the expected strings also
 * show that segments are joined again behind one prefix character.
 */
#include "Features/Conflict/Prompt/IncomingChangeDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace incoming_change_description_tests {

using namespace nemora;
using kelvane::DiffHunk;
using kelvane::DiffLine;

namespace {

// Segment ids count up from 0 in the order of the pieces. With no pieces the line has no segments
// and renders as its bare prefix, such as "+".
DiffLine line(DiffLine::LineType type, std::vector<std::string> pieces) {
    DiffLine result;
    result.type = type;
    std::vector<kelvane::Segment> segments;
    int id = 0;
    for (auto& piece : pieces) segments.push_back({id++, std::move(piece), false});
    result.segments = segments;
    return result;
}

}  // namespace

TEST(IncomingChangeDescriptionTest, RendersTitleAndHunksAsAUnifiedDiff) {
    DiffHunk first;
    first.header = "@@ -1,2 +1,2 @@ ";
    first.lines = {line(DiffLine::LineType::unchanged, {"keep"}),
                   line(DiffLine::LineType::removed, {"old ", "call", "()"}),
                   line(DiffLine::LineType::added, {"new ", "call", "()"})};
    DiffHunk second;
    second.header = "@@ -9 +9,2 @@ ";
    second.lines = {line(DiffLine::LineType::added, {})};

    EXPECT_EQ(IncomingChangeDescription::render(std::string("Rename the call"), {first, second}, 8000),
              "Incoming commit: Rename the call\n@@ -1,2 +1,2 @@ \n keep\n-old call()\n+new call()\n@@ -9 +9,2 @@ \n+");
    EXPECT_EQ(IncomingChangeDescription::render(std::string(), {second}, 8000), "@@ -9 +9,2 @@ \n+");
    EXPECT_EQ(IncomingChangeDescription::render(std::nullopt, {second}, 8000), "@@ -9 +9,2 @@ \n+");
    // A title without hunks describes no change, so the result is nullopt and not a lone title
    // line.
    EXPECT_EQ(IncomingChangeDescription::render(std::string("Title"), {}, 8000), std::nullopt);
    // The header takes 16 characters and its newline one, which leaves " ke" to reach 20. The
    // truncation note comes on top of the cap.
    EXPECT_EQ(IncomingChangeDescription::render(std::nullopt, {first}, 20), "@@ -1,2 +1,2 @@ \n ke\n[… diff truncated …]");
}

}  // namespace incoming_change_description_tests
