#include <kelvane/Extensions/StringExtensions.h>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#endif

namespace kelvane {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes one code point at `i` (advancing it); malformed bytes count as one
// non-space code point so trimming never swallows them.
UChar32 nextCodePoint(std::string_view text, std::size_t& i) {
    UChar32 c = 0;
    auto offset = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(offset);
    return c;
}

bool isSpaceOrNewline(UChar32 c) {
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isSpaceOrNewline(nextCodePoint(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        auto offset = static_cast<int32_t>(end);
        UChar32 c = 0;
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(begin), offset, c);
        if (!isSpaceOrNewline(c)) break;
        end = static_cast<std::size_t>(offset);
    }
    return text.substr(begin, end - begin);
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    if (isAscii(text)) {
        // CR LF is one grapheme cluster; elsewhere one ASCII byte is one character.
        std::size_t i = 0;
        std::size_t taken = 0;
        while (i < text.size() && taken < count) {
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            ++taken;
        }
        return std::string(text.substr(0, i));
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        return std::string(text.substr(0, std::min(count, text.size())));
    }
    it->setText(ut, status);
    int32_t boundary = it->first();
    for (std::size_t n = 0; n < count; ++n) {
        int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        boundary = next;
    }
    utext_close(ut);
    return std::string(text.substr(0, static_cast<std::size_t>(boundary)));
}

std::string shortHash(std::string_view text) {
    return prefixCharacters(text, 7);
}

bool isValidSHA(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    // A table read a byte and no branch: a history checks three ids a commit.
    static constexpr std::array<unsigned char, 256> hex = [] {
        std::array<unsigned char, 256> table{};
        for (int c = '0'; c <= '9'; ++c) table[c] = 1;
        for (int c = 'a'; c <= 'f'; ++c) table[c] = table[c - 'a' + 'A'] = 1;
        return table;
    }();
    unsigned valid = 1;
    for (const char c : text) valid &= hex[static_cast<unsigned char>(c)];
    return valid != 0;
}

std::string stashId(std::int64_t index) {
    return "stash@{" + std::to_string(index) + "}";
}

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    if (isAscii(haystack) && isAscii(needle)) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                              [&](char a, char b) { return lower(a) == lower(b); });
        return it != haystack.end();
    }
    icu::UnicodeString h = icu::UnicodeString::fromUTF8(icu::StringPiece(haystack.data(), static_cast<int32_t>(haystack.size())));
    icu::UnicodeString n = icu::UnicodeString::fromUTF8(icu::StringPiece(needle.data(), static_cast<int32_t>(needle.size())));
    h.foldCase();
    n.foldCase();
    return h.indexOf(n) >= 0;
}

std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator, std::size_t maxSplits) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator) continue;
        const bool appended = i > start;
        if (appended) pieces.push_back(text.substr(start, i - start));
        start = i + 1;
        if (appended && pieces.size() == maxSplits) break;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator, std::size_t maxPieces) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() + 1 < maxPieces) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) break;
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

namespace {

bool isValidUTF8Scalar(const std::uint8_t* data, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        // Eight ASCII bytes at a time: git's output is mostly ASCII.
        if (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The well-formed sequences: the second byte's range depends on the lead.
        std::size_t size = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (length - i < size || data[i + 1] < low || data[i + 1] > high) return false;
        for (std::size_t k = 2; k < size; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) return false;
        }
        i += size;
    }
    return true;
}

#if defined(__x86_64__)
// Checks 32 bytes at a time by looking up, for each byte and the one before,
// which errors their high and low halves allow; only the errors all three
// lookups agree on are real. Text with many non-ASCII letters validates about
// ten times faster than byte by byte, which matters on megabytes of diff.
class WideUTF8Check {
public:
    __attribute__((target("avx2"))) static bool run(const std::uint8_t* data, std::size_t length) {
        __m256i error = _mm256_setzero_si256();
        __m256i previous = _mm256_setzero_si256();
        __m256i previousIncomplete = _mm256_setzero_si256();
        std::size_t i = 0;
        for (; i + 32 <= length; i += 32) {
            const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
            step(input, previous, previousIncomplete, error);
            // An error can only grow: stop at the first block that shows one.
            if ((i & 0xfff) == 0 && !_mm256_testz_si256(error, error)) return false;
        }
        // The rest padded with zeros, which also ends any sequence left open.
        alignas(32) std::uint8_t tail[32] = {};
        if (i < length) std::memcpy(tail, data + i, length - i);
        step(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)), previous, previousIncomplete, error);
        error = _mm256_or_si256(error, previousIncomplete);
        return _mm256_testz_si256(error, error);
    }

    static bool available() {
#if __has_include(<sys/platform/x86.h>)
        // What the C library found at load. __builtin_cpu_supports brings in
        // a start-up routine that asks the processor itself, a dozen cpuid
        // instructions that a virtual machine traps, in every process.
        static const bool yes = CPU_FEATURE_ACTIVE(AVX2);
#else
        static const bool yes = __builtin_cpu_supports("avx2");
#endif
        return yes;
    }

private:
    // The error bits: which byte pairs each half of a pair rules in.
    static constexpr std::uint8_t tooShort = 1 << 0;     // lead, then no continuation
    static constexpr std::uint8_t tooLong = 1 << 1;      // ASCII, then a continuation
    static constexpr std::uint8_t overlong3 = 1 << 2;    // E0 80..9F
    static constexpr std::uint8_t tooLarge = 1 << 3;     // F4 90..BF, F5..FF
    static constexpr std::uint8_t surrogate = 1 << 4;    // ED A0..BF
    static constexpr std::uint8_t overlong2 = 1 << 5;    // C0, C1
    static constexpr std::uint8_t tooLarge1000 = 1 << 6; // F5..FF 80..8F
    static constexpr std::uint8_t overlong4 = 1 << 6;    // F0 80..8F
    static constexpr std::uint8_t twoContinuations = 1 << 7;
    static constexpr std::uint8_t carry = tooShort | tooLong | twoContinuations;

    __attribute__((target("avx2"))) static __m256i table(std::uint8_t v0, std::uint8_t v1, std::uint8_t v2,
                                                         std::uint8_t v3, std::uint8_t v4, std::uint8_t v5,
                                                         std::uint8_t v6, std::uint8_t v7, std::uint8_t v8,
                                                         std::uint8_t v9, std::uint8_t v10, std::uint8_t v11,
                                                         std::uint8_t v12, std::uint8_t v13, std::uint8_t v14,
                                                         std::uint8_t v15) {
        return _mm256_setr_epi8(static_cast<char>(v0), static_cast<char>(v1), static_cast<char>(v2),
                                static_cast<char>(v3), static_cast<char>(v4), static_cast<char>(v5),
                                static_cast<char>(v6), static_cast<char>(v7), static_cast<char>(v8),
                                static_cast<char>(v9), static_cast<char>(v10), static_cast<char>(v11),
                                static_cast<char>(v12), static_cast<char>(v13), static_cast<char>(v14),
                                static_cast<char>(v15), static_cast<char>(v0), static_cast<char>(v1),
                                static_cast<char>(v2), static_cast<char>(v3), static_cast<char>(v4),
                                static_cast<char>(v5), static_cast<char>(v6), static_cast<char>(v7),
                                static_cast<char>(v8), static_cast<char>(v9), static_cast<char>(v10),
                                static_cast<char>(v11), static_cast<char>(v12), static_cast<char>(v13),
                                static_cast<char>(v14), static_cast<char>(v15));
    }

    // The bytes of `input` moved `n` places on, the last of `previous` in front.
    template <int n>
    __attribute__((target("avx2"))) static __m256i before(__m256i input, __m256i previous) {
        return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
    }

    __attribute__((target("avx2"))) static __m256i highHalves(__m256i v) {
        return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    }

    __attribute__((target("avx2"))) static void step(__m256i input, __m256i& previous, __m256i& previousIncomplete,
                                                     __m256i& error) {
        if (_mm256_movemask_epi8(input) == 0) {
            // All ASCII: fine, unless the block before ended inside a sequence.
            error = _mm256_or_si256(error, previousIncomplete);
            previous = input;
            previousIncomplete = _mm256_setzero_si256();
            return;
        }
        const __m256i previous1 = before<1>(input, previous);
        const __m256i byte1High = _mm256_shuffle_epi8(
            table(tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoContinuations,
                  twoContinuations, twoContinuations, twoContinuations, tooShort | overlong2, tooShort,
                  tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4),
            highHalves(previous1));
        constexpr std::uint8_t large = carry | tooLarge | tooLarge1000;
        const __m256i byte1Low = _mm256_shuffle_epi8(
            table(carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge, large,
                  large, large, large, large, large, large, large, large | surrogate, large, large),
            _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)));
        constexpr std::uint8_t continuation = tooLong | overlong2 | twoContinuations;
        const __m256i byte2High = _mm256_shuffle_epi8(
            table(tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
                  continuation | overlong3 | tooLarge1000 | overlong4, continuation | overlong3 | tooLarge,
                  continuation | surrogate | tooLarge, continuation | surrogate | tooLarge, tooShort, tooShort,
                  tooShort, tooShort),
            highHalves(input));
        const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);

        // The third and fourth bytes of a sequence must be continuations,
        // which is the only place two continuations in a row are right.
        const __m256i third = _mm256_subs_epu8(before<2>(input, previous), _mm256_set1_epi8(static_cast<char>(0xE0 - 1)));
        const __m256i fourth = _mm256_subs_epu8(before<3>(input, previous), _mm256_set1_epi8(static_cast<char>(0xF0 - 1)));
        const __m256i mustContinue = _mm256_and_si256(
            _mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256()), _mm256_set1_epi8(static_cast<char>(0x80)));
        error = _mm256_or_si256(error, _mm256_xor_si256(mustContinue, special));

        // A lead in the last three bytes that its sequence does not fit into.
        const __m256i lastLimits = _mm256_setr_epi8(
            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
            -1, -1, -1, static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
        previousIncomplete = _mm256_subs_epu8(input, lastLimits);
        previous = input;
    }
};
#endif

}  // namespace

bool isValidUTF8(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
#if defined(__x86_64__)
    if (text.size() >= 64 && WideUTF8Check::available()) return WideUTF8Check::run(data, text.size());
#endif
    return isValidUTF8Scalar(data, text.size());
}

// Eight bytes at a time: diff lines are short, and a big diff has a hundred
// thousand of them.
std::size_t continuationByteCountScalar(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t continuations = 0;
    std::size_t i = 0;
    constexpr std::uint64_t topBits = 0x8080808080808080ull;
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        // The top bit set and the one below it clear. The product adds up
        // the eight 0-or-1 bytes into the top byte.
        const std::uint64_t marks = (word & ~(word << 1) & topBits) >> 7;
        continuations += static_cast<std::size_t>((marks * ones) >> 56);
    }
    for (; i < size; ++i) continuations += (bytes[i] & 0xC0) == 0x80;
    return continuations;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, the rest as above.
std::size_t continuationByteCountVector(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t continuations = 0;
    std::size_t i = 0;
    // 10xxxxxx: as signed bytes, exactly those below -64. Counted in byte
    // lanes until they could overflow, as in countOf.
    const __m128i belowLeads = _mm_set1_epi8(-64);
    while (size - i >= 16) {
        __m128i lanes = _mm_setzero_si128();
        const std::size_t rounds = std::min<std::size_t>((size - i) / 16, 255);
        for (std::size_t r = 0; r < rounds; ++r, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(chunk, belowLeads));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        continuations += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                         static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return continuations + continuationByteCountScalar(text.substr(i));
}
#endif

std::size_t continuationByteCount(std::string_view text) {
#if defined(__SSE2__)
    return continuationByteCountVector(text);
#else
    return continuationByteCountScalar(text);
#endif
}

std::size_t codePointCount(std::string_view text) {
    // An empty line's view may hold no pointer at all, which memchr must not see.
    if (text.empty()) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t count = size - continuationByteCount(text);
    for (const void* found = std::memchr(bytes, '\r', size); found;) {
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        if (at + 1 < size && bytes[at + 1] == '\n') --count;
        found = at + 1 < size ? std::memchr(bytes + at + 1, '\r', size - at - 1) : nullptr;
    }
    return count;
}

std::size_t countOfScalar(std::string_view text, char byte) {
    std::size_t count = 0;
    for (const char c : text) count += c == byte ? 1 : 0;
    return count;
}

#if defined(__SSE2__)
std::size_t countOfVector(std::string_view text, char byte) {
    std::size_t count = 0;
    std::size_t i = 0;
    // Sixteen bytes at a time, the matches summed in byte lanes until they could overflow.
    const __m128i wanted = _mm_set1_epi8(byte);
    while (text.size() - i >= 16) {
        __m128i lanes = _mm_setzero_si128();
        const std::size_t rounds = std::min<std::size_t>((text.size() - i) / 16, 255);
        for (std::size_t r = 0; r < rounds; ++r, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, wanted));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return count + countOfScalar(text.substr(i), byte);
}
#endif

std::size_t countOf(std::string_view text, char byte) {
#if defined(__SSE2__)
    return countOfVector(text, byte);
#else
    return countOfScalar(text, byte);
#endif
}

std::string repairedUTF8(std::string bytes) {
    if (isValidUTF8(bytes)) return bytes;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::string repaired;
    repaired.reserve(bytes.size() + 16);
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            repaired += "\xEF\xBF\xBD";
        } else {
            repaired.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    return repaired;
}

bool looksLikeOption(std::string_view text) {
    return !text.empty() && text.front() == '-';
}

}  // namespace kelvane
