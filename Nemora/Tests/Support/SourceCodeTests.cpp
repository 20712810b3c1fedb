#include "Support/SourceCode.h"

#include <gtest/gtest.h>

namespace source_code_tests {

using nemora::testing::ScannedSource;

namespace {

struct Literal {
    int line;
    std::string text;
    bool operator==(const Literal&) const = default;
};

// What the source rules rely on: code stays where it was and only code
// stays; literal contents come out whole with the line they start on.
TEST(SourceCodeTest, OneScanBlanksCommentsAndLiteralsAndCollectsStringsWithTheirLines) {
    const struct {
        const char* source;
        const char* code;
        std::vector<Literal> literals;
    } cases[] = {
        {"f(\"a(b\"); // g(\n/* h( */ i();", "f(     );      \n         i();", {{1, "a(b"}}},
        {"x = \"say \\\"hi\\\"\\n\";", "x =               ;", {{1, "say \"hi\"\n"}}},
        {"a;\nR\"x(raw \" ) still)x\" b;", "a;\n                     b;", {{2, "raw \" ) still"}}},
        // A character literal is blanked, but is no string; digit separators are code.
        {"c = '\"'; n = 1'000;", "c =    ; n = 1'000;", {}},
        {"s = \"one\\\ntwo\"; t = \"x\";", "s =      \n    ; t =    ;", {{1, "one\ntwo"}, {2, "x"}}},
    };
    for (const auto& c : cases) {
        const ScannedSource scanned(c.source);
        EXPECT_EQ(scanned.code, c.code) << c.source;
        std::vector<Literal> literals;
        for (const auto& literal : scanned.literals) literals.push_back({literal.line, literal.text});
        EXPECT_EQ(literals, c.literals) << c.source;
    }
}

}  // namespace

}  // namespace source_code_tests
