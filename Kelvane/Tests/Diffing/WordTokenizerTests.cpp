#include <kelvane/Diffing/WordTokenizer.h>

#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace word_tokenizer_tests {

using namespace kelvane;

namespace {

// The token rules applied to ICU's clusters of the whole text, read the plain
// way: the tokenizer only takes shortcuts through ASCII stretches.
std::vector<std::string> referenceTokens(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    it->setText(ut, status);
    std::vector<std::string> tokens;
    std::string current;
    bool lastIsWord = false;
    int32_t begin = 0;
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; begin = end, end = it->next()) {
        UChar32 c = 0;
        int32_t offset = begin;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
        bool word = c == '_' || (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0);
        bool space = c >= 0 && u_isUWhiteSpace(c);
        std::string cluster = text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
        if (!current.empty() && word != lastIsWord && !space) {
            tokens.push_back(current);
            current.clear();
        }
        current += cluster;
        lastIsWord = word;
    }
    if (!current.empty()) tokens.push_back(current);
    utext_close(ut);
    return tokens;
}

std::vector<std::string> tokens(WordTokenizer& tokenizer, const std::string& text) {
    std::vector<std::string> out;
    for (auto t : tokenizer.tokenize(text)) out.emplace_back(t);
    return out;
}

}  // namespace

TEST(WordTokenizerTest, AsciiShortcutsAgreeWithIcuOnTrickyText) {
    // Combining marks after ASCII, a prepended mark before ASCII, emoji
    // sequences, regional indicators, Hangul jamo, CR LF and broken bytes.
    const std::vector<std::string> pieces{
        "a", "Z", "1", "_", " ", "\t", "\r", "\n", ".", "(", "\u0301", "\u0308", "\u200D", "\u0600", "\u0903",
        "\U0001F468", "\U0001F3FD", "\U0001F1E9", "\U0001F1EA", "\u1100", "\u1161", "\u11A8", "\u00e9", "\u4e2d",
        "\u00a0", "\u2028", "\xff", "\xe2\x82", "\u0663", "\u00b2",
    };
    std::mt19937 rng(11);
    WordTokenizer tokenizer;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int n = static_cast<int>(rng() % 12); n > 0; --n) text += pieces[rng() % pieces.size()];
        ASSERT_EQ(tokens(tokenizer, text), referenceTokens(text)) << ::testing::PrintToString(text);
    }
}

// Code points between ASCII letters, marks, each other and themselves, for
// the whole of Unicode's first plane and a stretch of emoji, flags and
// supplementary letters: clusters that take no iterator must be ICU's.
TEST(WordTokenizerTest, EveryCodePointClustersAsIcuDoes) {
    WordTokenizer tokenizer;
    auto append = [](std::string& text, UChar32 c) {
        char bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        text.append(bytes, static_cast<std::size_t>(length));
    };
    auto check = [&](UChar32 first, UChar32 last) {
        std::string text;
        for (UChar32 c = first; c <= last; ++c) {
            if (U_IS_SURROGATE(c)) continue;
            append(text, c);
            text += c % 3 == 0 ? "a" : c % 3 == 1 ? " " : "";
            append(text, c);
            append(text, c + 1 <= last && !U_IS_SURROGATE(c + 1) ? c + 1 : 'x');
        }
        ASSERT_EQ(tokens(tokenizer, text), referenceTokens(text)) << std::hex << first;
    };
    for (UChar32 block = 0; block < 0x10000; block += 0x100) check(block, block + 0xff);
    check(0x1F1E0, 0x1F6FF);
    check(0x20000, 0x200FF);
}

TEST(WordTokenizerTest, LeadingWhitespaceIsWholeClusters) {
    WordTokenizer tokenizer;
    std::vector<std::string_view> out;
    EXPECT_EQ(tokenizer.split("    x = 1", out), 4u);
    EXPECT_EQ(out.size(), 2u);  // "x = ", "1"
    EXPECT_EQ(tokenizer.split("\u3000\u00a0 y", out), std::string("\u3000\u00a0 ").size());
    // A combining mark on a space keeps the cluster white space.
    EXPECT_EQ(tokenizer.split(" \u0301x", out), std::string(" \u0301").size());
    EXPECT_EQ(tokenizer.split("   ", out), 3u);
    EXPECT_TRUE(out.empty());
    // White space past the first 64 bytes, a wide space across the 64th.
    const std::string wide = std::string(63, ' ') + "\u3000" + std::string(70, '\t') + "x(y)";
    EXPECT_EQ(tokenizer.split(wide, out), wide.size() - 4);
    EXPECT_EQ(out.size(), 4u);  // "x", "(", "y", ")"
    EXPECT_EQ(tokenizer.split(std::string(130, ' '), out), 130u);
    EXPECT_TRUE(out.empty());
}

// Long lines of letters that are not ASCII, so that code points lie across
// the 64-byte blocks the tokenizer classes at once, and broken bytes in them.
TEST(WordTokenizerTest, LongLinesAgreeWithIcuAcrossBlocks) {
    // Latin-1 letters and the two signs among them, then what breaks the fast path.
    const std::vector<std::string> pieces{"a", "_", " ", ",", "\u00e9", "\u00d7", "\u00f7", "\u00ff", "\u4e2d",
                                          "\U0001F600", "\u00a0", "\u0663", "\xc3", "\xff", "\xe2\x82", "\u0301",
                                          "\r\n"};
    std::mt19937 rng(29);
    WordTokenizer tokenizer;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Mostly clean text, now and then a piece that sends it down the slow path.
        const std::size_t choices = round % 4 == 0 ? pieces.size() : 12;
        for (int n = 20 + static_cast<int>(rng() % 100); n > 0; --n) text += pieces[rng() % choices];
        ASSERT_EQ(tokens(tokenizer, text), referenceTokens(text)) << ::testing::PrintToString(text);
    }
}

}  // namespace word_tokenizer_tests
