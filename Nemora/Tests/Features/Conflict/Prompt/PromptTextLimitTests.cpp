/*
 * Checks that text is capped by whole visible characters, not by bytes or code points, and that a
 * marker line is added only when something was cut.
 */
#include "Features/Conflict/Prompt/PromptTextLimit.h"

#include <gtest/gtest.h>

#include <string>

namespace prompt_text_limit_tests {

using namespace nemora;

TEST(PromptTextLimitTest, CutsWholeCharactersOnlyWhenThereAreMoreThanTheCap) {
    // Man, woman, girl: one character of eighteen bytes.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // These four characters take 21 bytes. A cap of 3 therefore keeps "abc" and drops all 18 bytes
    // of the emoji, and the marker is not counted towards the cap.
    const std::string text = "abc" + family;  // four characters
    const struct {
        const char* name;
        std::string text;
        std::size_t cap;
        std::string expected;
    } cases[] = {
        {"exactly the cap", text, 4, text},
        {"one over: the emoji goes whole", text, 3, "abc\n[… cut …]"},
        {"one over after the emoji", text + "d", 4, text + "\n[… cut …]"},
        {"combining accent stays with its letter", "e\u0301e\u0301", 1, "e\u0301\n[… cut …]"},
        {"empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PromptTextLimit::capped(c.text, c.cap, "[… cut …]"), c.expected);
    }
}

}  // namespace prompt_text_limit_tests
