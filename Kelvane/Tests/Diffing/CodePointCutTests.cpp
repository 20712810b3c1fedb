#include <kelvane/Diffing/CodePointCut.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace code_point_cut_tests {

using namespace kelvane;

namespace {

// One body's cut, comparable: none when it refused the text.
struct Cut {
    std::vector<std::string> tokens;
    std::size_t lead = 0;
    bool keptByNfc = true;
    friend bool operator==(const Cut&, const Cut&) = default;
};

void PrintTo(const Cut& cut, std::ostream* out) {
    *out << ::testing::PrintToString(cut.tokens) << " lead " << cut.lead << (cut.keptByNfc ? " kept" : " not kept");
}

struct Body {
    const char* name;
    std::optional<CodePointCut> (*skippingLead)(std::string_view, std::vector<std::string_view>&);
    std::optional<CodePointCut> (*keepingLead)(std::string_view, std::vector<std::string_view>&);
};

template <bool skipLead>
std::optional<CodePointCut> scalar(std::string_view text, std::vector<std::string_view>& tokens) {
    std::vector<std::uint32_t> starts;
    return CodePointCut::scalar<skipLead>(text, tokens, starts);
}

// Every body, so that the one a build does not choose is held to the same answers.
const std::vector<Body> bodies{
    {"scalar", scalar<true>, scalar<false>},
#if defined(__SSE2__)
    {"vector", CodePointCut::vector<true>, CodePointCut::vector<false>},
#endif
};

std::optional<Cut> run(std::optional<CodePointCut> (*body)(std::string_view, std::vector<std::string_view>&),
                       const std::string& text) {
    std::vector<std::string_view> views;
    const auto cut = body(text, views);
    if (!cut) return std::nullopt;
    Cut result{{}, cut->lead, cut->keptByNfc};
    for (std::string_view view : views) result.tokens.emplace_back(view);
    return result;
}

}  // namespace

TEST(CodePointCutTest, BothBodiesCutTheSameWay) {
    struct Case {
        std::string text;
        std::optional<Cut> cut;  // with the leading white space left out; none: refused
    };
    const std::string acrossBlocks = std::string(63, ' ') + "\u3000" + "\u00e9\u00e9\u00e9x";
    const std::vector<Case> cases{
        {"", Cut{{}, 0, true}},
        {"foo(bar) = 1", Cut{{"foo", "(", "bar", ") = ", "1"}, 0, true}},
        {"  x\r\ny", Cut{{"x\r\n", "y"}, 2, true}},
        {"caf\u00e9 na\u00efve", Cut{{"caf\u00e9 ", "na\u00efve"}, 0, true}},
        {"\u65e5\u672c\u8a9e", Cut{{"\u65e5\u672c\u8a9e"}, 0, true}},
        {"a\u00d7b", Cut{{"a", "\u00d7", "b"}, 0, true}},
        {"\U0001F600!", Cut{{"\U0001F600!"}, 0, true}},
        {"   ", Cut{{}, 3, true}},
        // A code point NFC changes; a wide space across the first 64 bytes.
        {"\u212B", Cut{{"\u212B"}, 0, false}},
        {acrossBlocks, Cut{{"\u00e9\u00e9\u00e9x"}, 66, true}},
        // What may join another into a cluster, and bytes that are no UTF-8.
        {"e\u0301", std::nullopt},
        {"ok \xff", std::nullopt},
        {"\xe2\x82", std::nullopt},
    };
    for (const Body& body : bodies) {
        for (const Case& c : cases) {
            EXPECT_EQ(run(body.skippingLead, c.text), c.cut) << body.name << " " << ::testing::PrintToString(c.text);
        }
    }
}

// Long mixed lines in both modes, code points lying across the 64-byte blocks.
TEST(CodePointCutTest, BothBodiesAgreeOnLongLines) {
    const std::vector<std::string> pieces{"a", "_", " ", ",", "\u00e9", "\u00d7", "\u00f7", "\u00ff", "\u4e2d",
                                          "\U0001F600", "\u00a0", "\u0663", "\u212B", "\r\n", "\t", "\u0301", "\xff"};
    std::mt19937 rng(41);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Mostly text both accept, now and then a piece that neither does.
        const std::size_t choices = round % 5 == 0 ? pieces.size() : pieces.size() - 2;
        for (int n = static_cast<int>(rng() % 120); n > 0; --n) text += pieces[rng() % choices];
        const auto skipping = run(bodies.front().skippingLead, text);
        const auto keeping = run(bodies.front().keepingLead, text);
        for (const Body& body : bodies) {
            ASSERT_EQ(run(body.skippingLead, text), skipping) << body.name << " " << ::testing::PrintToString(text);
            ASSERT_EQ(run(body.keepingLead, text), keeping) << body.name << " " << ::testing::PrintToString(text);
        }
        if (keeping) {
            std::string joined;
            for (const std::string& token : keeping->tokens) joined += token;
            ASSERT_EQ(joined, text) << "tokens make up the line";
        }
    }
}

}  // namespace code_point_cut_tests
