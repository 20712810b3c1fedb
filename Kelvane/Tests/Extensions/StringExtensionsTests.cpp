/*
 * Holds the string helpers for trimming, commit ids, UTF-8 validation and counting to answers
 * worked out separately in plain code. Validation is compared with a decoder that goes by code
 * point value, and the counts with simple loops over the same text. The counting bodies sit in one
 * table, so each body built runs through the same inputs. Lengths and positions are picked around
 * the block steps of the fast code, and the random text comes from a fixed seed, so a failing
 * round can be repeated.
 */
#include <kelvane/Extensions/StringExtensions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace string_extensions_tests {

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
    // CR LF counts as one character: a, the pair and b to f make seven characters in eight bytes.
    EXPECT_EQ(shortHash("a\r\nbcdefgh"), "a\r\nbcdef");
    EXPECT_TRUE(isValidSHA(std::string(40, 'a')));
    EXPECT_TRUE(isValidSHA(std::string(64, 'F')));
    EXPECT_FALSE(isValidSHA(std::string(41, 'a')));
    EXPECT_FALSE(isValidSHA(std::string(39, 'a') + "g"));
    // Every byte value in the middle of an id: hex digits of either case only.
    for (int byte = 0; byte < 256; ++byte) {
        std::string id(64, '0');
        // Index 17 lies within the first 40 bytes too, so the same id serves for both accepted
        // lengths.
        id[17] = static_cast<char>(byte);
        const bool hex = std::isxdigit(byte) != 0;
        EXPECT_EQ(isValidSHA(id), hex) << byte;
        EXPECT_EQ(isValidSHA(std::string_view(id).substr(0, 40)), hex) << byte;
    }
    EXPECT_EQ(stashId(2), "stash@{2}");
}

namespace {

// Well-formedness by code point value, independent of any byte table.
bool wellFormed(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. Zero marks a
        // byte that can't start a sequence, such as a stray continuation byte.
        std::size_t size = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
        if (size == 0 || text.size() - i < size) return false;
        // The shifted mask keeps only the lead's payload: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. So 0xC3 0xA9 gives 3 << 6 | 0x29, which is 0xE9.
        std::uint32_t value = size == 1 ? lead : lead & (0x7F >> size);
        for (std::size_t k = 1; k < size; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80) return false;
            value = value << 6 | (byte & 0x3F);
        }
        // Indexed by sequence length, this refuses values written in more bytes than they need:
        // 0xC0 0xAF decodes to 0x2F, below the 0x80 that two bytes must reach. Surrogates pass the
        // bit checks, so they are refused by value: 0xED 0xA0 0x80 gives 0xD800.
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += size;
    }
    return true;
}

}  // namespace

TEST(StringExtensionsTest, ValidUTF8AgreesWithTheDefinitionWhereverASequenceFalls) {
    // Every byte that starts or ends a range of the definition, in every
    // sequence of up to four, alone (short text) and in longer text at the
    // start, across a 32-byte boundary and at the very end.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                   0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const std::size_t n = std::size(edges);
    std::size_t mismatches = 0;
    for (std::size_t length = 1; length <= 4; ++length) {
        std::size_t total = 1;
        for (std::size_t k = 0; k < length; ++k) total *= n;
        for (std::size_t code = 0; code < total; ++code) {
            std::string sequence;
            // The code is read as a number in base n, lowest digit first. With 25 edges, code 28
            // at length 2 gives digits 3 and 1, so the bytes 0x80 0x41.
            for (std::size_t k = 0, rest = code; k < length; ++k, rest /= n) sequence += static_cast<char>(edges[rest % n]);
            const bool expected = wellFormed(sequence);
            // ASCII filler neither completes nor breaks a sequence, so the answer for the sequence
            // alone holds for every text built around it.
            const std::string filler(64, 'a');
            for (const std::string& text : {sequence, sequence + filler, filler.substr(0, 30) + sequence + filler,
                                            filler + sequence, filler + filler.substr(0, 31) + sequence}) {
                // Counts every mismatch but reports only the first five, as a broken validator
                // could fail on hundreds of thousands of sequences.
                if (isValidUTF8(text) != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << "sequence of " << length << " bytes, code " << code << " in text of " << text.size();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(StringExtensionsTest, ValidUTF8AgreesWithTheDefinitionOnMixedText) {
    const std::vector<std::string> pieces{"a", "plain words ", "é", "日本語", "😀", "λόγος", "\n", "\xED\x9F\xBF",
                                          "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF"};
    const std::vector<std::string> faults{"\xC3", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\xFE",
                                          "\xE2\x82"};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        if (round % 2 == 1 && !text.empty()) {
            const std::string& fault = faults[random() % faults.size()];
            // The fault may land inside a multi-byte piece and split it, so the expected answer is
            // computed by wellFormed rather than assumed.
            text.insert(random() % (text.size() + 1), fault);
        }
        ASSERT_EQ(isValidUTF8(text), wellFormed(text)) << "round " << round;
    }
}

namespace {

// Every body of each count, so that the one a build does not choose is held
// to the same answers.
struct CountBody {
    const char* name;
    std::size_t (*countOf)(std::string_view, char);
    std::size_t (*continuations)(std::string_view);
};
const std::vector<CountBody> countBodies{
    {"chosen", countOf, continuationByteCount},
    {"scalar", countOfScalar, continuationByteCountScalar},
#if defined(__SSE2__)
    {"vector", countOfVector, continuationByteCountVector},
#endif
};

}  // namespace

TEST(StringExtensionsTest, CountOfCountsEveryOccurrence) {
    for (const CountBody& body : countBodies) {
        // Lengths around the sixteen-byte steps and the 255-step flush of the byte lanes.
        for (std::size_t length : {0, 1, 15, 16, 17, 4079, 4080, 4081, 8176, 8177, 10000}) {
            std::string sparse(length, 'x');
            for (std::size_t i = 0; i < length; i += 7) sparse[i] = '\n';
            // A match at every byte raises each lane on every step, the fastest way to its limit:
            // 255 steps of sixteen bytes are 4080, and one more step without a flush would wrap a
            // lane to zero.
            std::string dense(length, '\n');
            for (const std::string& text : {sparse, dense}) {
                EXPECT_EQ(body.countOf(text, '\n'), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')))
                    << body.name << " " << length;
            }
        }
        // Bytes above 0x7F are negative where char is signed, and must still match as whole bytes.
        EXPECT_EQ(body.countOf("\xff\xfe\xff", '\xff'), 2u) << body.name;
    }
}

TEST(StringExtensionsTest, CodePointCountCountsEachCharacterOnceAndCrLfAsOne) {
    // Every byte that does not continue a sequence, less one per CR LF pair.
    auto expected = [](const std::string& text) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
            // Skips the CR and lets the LF count for the pair. A CR followed by anything else
            // counts for itself.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            ++count;
        }
        return count;
    };
    const std::vector<std::string> pieces{"a", "\u00e9", "\u65e5", "\U0001F600", "\r\n", "\r", "\n", " "};
    // Lengths around the sixteen- and eight-byte steps and the 255-step flush of the byte lanes.
    for (std::size_t length : {0, 1, 7, 8, 15, 16, 17, 24, 4079, 4080, 4081, 9000}) {
        for (std::size_t seed = 0; seed < pieces.size(); ++seed) {
            std::string text;
            // The step i * 5 + 3 visits all eight pieces before repeating: from 0 it goes 0, 3, 2,
            // 5, 4, 7, 6, 1. A lone CR is thus followed by a CR LF, which must count as two. Wide
            // pieces can carry the text a few bytes past the length.
            for (std::size_t i = seed; text.size() < length; i = i * 5 + 3) text += pieces[i % pieces.size()];
            EXPECT_EQ(codePointCount(text), expected(text)) << length << " from " << seed;
            const auto continuations = static_cast<std::size_t>(std::count_if(
                text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }));
            for (const CountBody& body : countBodies) {
                EXPECT_EQ(body.continuations(text), continuations) << body.name << " " << length << " from " << seed;
            }
        }
    }
    EXPECT_EQ(codePointCount("\r"), 1u);
    // Only the last CR pairs with the LF: 39 lone ones and one pair make 40 characters from 41
    // bytes.
    EXPECT_EQ(codePointCount(std::string(40, '\r') + "\n"), 40u);
    // An empty line's view may hold no pointer at all.
    EXPECT_EQ(codePointCount(std::string_view{}), 0u);
    for (const CountBody& body : countBodies) EXPECT_EQ(body.continuations(std::string_view{}), 0u) << body.name;
}

}  // namespace string_extensions_tests
