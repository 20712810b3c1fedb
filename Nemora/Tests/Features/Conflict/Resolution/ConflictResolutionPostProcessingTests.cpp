/*
 * Checks the text rules used to tidy and judge a resolution from the model. The first test removes
 * lines at either end that merely repeat the file's context, the second finds leftover conflict
 * markers, and the third tells lines with letters or digits from lines of symbols. The last
 * distinction matters for the first test, since a lone brace is too common to prove that context
 * was repeated.
 */
#include "Features/Conflict/Resolution/ConflictResolutionPostProcessing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace conflict_resolution_post_processing_tests {

using namespace nemora;

namespace {
using Lines = std::vector<std::string>;
}

TEST(ConflictResolutionPostProcessingTest, EchoedContextRules) {
    struct Case {
        const char* name;
        std::string text;
        // Both lists are in file order, so the last entry of before and the first of after touch
        // the block. The exact case drops "foo(" and "}" because they match those last lines in
        // sequence. In the scattered case "alpha();" and "gamma();" match out of order and take
        // the brace between them along, but "delta();" is not context and ends the search, so the
        // brace after it stays.
        Lines before, after;
        std::string expected;
    };
    const Case cases[] = {
        {"last two lines before, repeated in order", "int b;\nint c;\nint x;", {"int a;", "int b;", "int c;"}, {},
         "int x;"},
        {"a brace alone is no echo", "}\nfoo();", {"bar();", "}"}, {}, "}\nfoo();"},
        {"scattered echo with a brace inside it", "alpha();\n}\ngamma();\ndelta();\n}",
         {"gamma();", "}", "zeta();", "alpha();"}, {}, "delta();\n}"},
        {"indentation does not hide an echo", "    int b;\n    int x;", {"int b;"}, {}, "    int x;"},
        {"symbol-only context never drops a line", "}\n\n)\nx", {"}", "", ")"}, {"}", ""}, "}\n\n)\nx"},
        {"an exact boundary match takes its symbol lines along", "foo(\n}\nbar", {"foo(", "}"}, {}, "bar"},
        {"blank lines count only inside an echoed run", "\nint b;\n\nint x;", {"int b;"}, {}, "\nint x;"},
        {"trailing echo of the lines after", "int x;\nreturn a;\n}", {}, {"return a;", "}", "int z;"}, "int x;"},
        {"trailing symbol match alone stays", "int y;\n}", {}, {"}", "int x;"}, "int y;\n}"},
        {"both ends", "int a;\nint x;\nint z;", {"int a;"}, {"int z;"}, "int x;"},
        {"nothing but echo", "int a;\nint z;", {"int a;"}, {"int z;"}, ""},
        {"empty text", "", {"int a;"}, {"int z;"}, ""},
        {"nothing echoed keeps the text byte for byte", "int x;\r\n  \r\n", {"int a;"}, {"int z;"},
         "int x;\r\n  \r\n"},
        {"a neighbouring block's marker is an identifier line",
         "[conflict block 2 — resolved in its own section]\nint x;", {"[conflict block 2 — resolved in its own section]"},
         {}, "int x;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConflictResolutionPostProcessing::strippingEchoedContext(c.text, c.before, c.after), c.expected);
    }
}

TEST(ConflictResolutionPostProcessingTest, ConflictMarkersCountOnlyAtTheStartOfALine) {
    const struct {
        // A marker needs seven characters in the first column, and nothing has to separate it from
        // what follows, as "|||||||base" shows. Six characters or leading spaces are not enough.
        const char* text;
        bool expected;
    } cases[] = {
        {"=======", true},
        {"a =======", false},
        {"a\n>>>>>>> theirs", true},
        {"<<<<<<<", true},
        {"|||||||base", true},
        {"<<<<<< six", false},
        {"  <<<<<<< indented", false},
        {"Heading\n=======", true},  // a heading underline counts too
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConflictResolutionPostProcessing::containsConflictMarkers(c.text), c.expected) << c.text;
    }
}

TEST(ConflictResolutionPostProcessingTest, IdentifierCharactersAreLettersAndNumbersOfAnyScript) {
    // Bytes or ASCII ranges would not do here: the accented letter, the Arabic digit and the
    // Chinese character have to count, while the long dash, also outside ASCII, does not. An
    // underscore alone is treated as a symbol.
    const struct {
        const char* line;
        bool expected;
    } cases[] = {
        {"}", false}, {"", false}, {" ();", false}, {"—", false}, {"_", false},
        {"x", true},  {"é", true}, {"٣", true},     {"漢", true}, {"  {7}", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConflictResolutionPostProcessing::hasIdentifierCharacters(c.line), c.expected) << c.line;
    }
}

}  // namespace conflict_resolution_post_processing_tests
