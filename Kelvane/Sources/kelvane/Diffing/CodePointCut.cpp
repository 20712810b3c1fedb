#include <kelvane/Diffing/CodePointCut.h>

#include <kelvane/Diffing/ClusterProperties.h>

#include <unicode/utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace kelvane {

namespace {

// Empties `tokens`; false for text too long for ICU's offsets.
bool startCut(std::string_view text, std::vector<std::string_view>& tokens) {
    tokens.clear();
    return text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

// One code point at a time, noting where each token starts; CR LF is one
// cluster of white space.
template <bool skipLead>
std::optional<CodePointCut> CodePointCut::scalar(std::string_view text, std::vector<std::string_view>& tokens,
                                                 std::vector<std::uint32_t>& startsScratch) {
    if (!startCut(text, tokens)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    CodePointCut cut;
    bool kept = true;
    // The kind and length of the cluster at `at`; false where it may not stand alone.
    auto next = [&](std::size_t at, unsigned& kind, std::size_t& length) {
        const unsigned char c = bytes[at];
        if (c < 0x80) {
            kind = ClusterProperties::asciiKinds[c];
            length = (c == '\r' && at + 1 < size && bytes[at + 1] == '\n') ? 2 : 1;
            return true;
        }
        auto offset = static_cast<int32_t>(at);
        UChar32 point = 0;
        U8_NEXT(bytes, offset, static_cast<int32_t>(size), point);
        const std::uint8_t properties = point < 0 ? 0 : clusterTable[point];
        if (!(properties & ClusterProperties::standAloneBit)) return false;
        kind = properties & ClusterProperties::kindMask;
        kept = kept && (properties & ClusterProperties::keptByNfcBit) != 0;
        length = static_cast<std::size_t>(offset) - at;
        return true;
    };
    std::size_t i = 0;
    unsigned kind = 0;
    std::size_t length = 0;
    if constexpr (skipLead) {
        for (; i < size; i += length) {
            if (!next(i, kind, length)) return std::nullopt;
            if (kind != 1) break;
        }
        cut.lead = i;
    }
    cut.keptByNfc = kept;
    if (i == size) return cut;
    if constexpr (!skipLead) {
        if (!next(i, kind, length)) return std::nullopt;
    }
    startsScratch.resize(size - i + 1);
    std::uint32_t* starts = startsScratch.data();
    std::size_t count = 0;
    starts[count++] = static_cast<std::uint32_t>(i);
    bool lastIsWord = kind == 0;
    for (i += length; i < size; i += length) {
        if (!next(i, kind, length)) return std::nullopt;
        const bool isWord = kind == 0;
        starts[count] = static_cast<std::uint32_t>(i);
        count += static_cast<std::size_t>((kind != 1) & (isWord != lastIsWord));
        lastIsWord = isWord;
    }
    tokens.reserve(count);
    for (std::size_t k = 0; k + 1 < count; ++k) tokens.push_back(text.substr(starts[k], starts[k + 1] - starts[k]));
    tokens.push_back(text.substr(starts[count - 1]));
    cut.keptByNfc = kept;
    return cut;
}

template std::optional<CodePointCut> CodePointCut::scalar<false>(std::string_view, std::vector<std::string_view>&,
                                                                 std::vector<std::uint32_t>&);
template std::optional<CodePointCut> CodePointCut::scalar<true>(std::string_view, std::vector<std::string_view>&,
                                                                std::vector<std::uint32_t>&);

#if defined(__SSE2__)
namespace {

// Per byte of 64: ASCII word characters, ASCII white space, bytes that are
// not ASCII, and the first bytes of letters from Latin-1 (U+00C0 to U+00FF
// but the two signs): accented letters, most of the text beyond ASCII in
// many languages, need no decoding.
struct ByteClasses {
    std::uint64_t word = 0, space = 0, nonAscii = 0, latinLetter = 0;
};

[[gnu::always_inline]] inline ByteClasses classifyBlock(const unsigned char* bytes) {
    // c in [lo, hi], unsigned: c - lo at most hi - lo.
    auto inRange = [](__m128i c, char lo, char hi) {
        const __m128i shifted = _mm_sub_epi8(c, _mm_set1_epi8(lo));
        return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(hi - lo))), shifted);
    };
    ByteClasses classes;
    std::uint64_t trails = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i word = _mm_or_si128(_mm_or_si128(inRange(_mm_or_si128(c, _mm_set1_epi8(0x20)), 'a', 'z'),
                                                       inRange(c, '0', '9')),
                                          _mm_cmpeq_epi8(c, _mm_set1_epi8('_')));
        const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), inRange(c, '\t', '\r'));
        // 0xC3 and a continuation byte other than those of U+00D7 and U+00F7.
        const __m128i lead = _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(0xC3)));
        const __m128i letterTrail = _mm_andnot_si128(
            _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(0x97))),
                         _mm_cmpeq_epi8(c, _mm_set1_epi8(static_cast<char>(0xB7)))),
            _mm_cmplt_epi8(c, _mm_set1_epi8(-64)));
        const int shift = 16 * part;
        auto bits = [shift](__m128i mask) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << shift;
        };
        classes.word |= bits(word);
        classes.space |= bits(space);
        classes.nonAscii |= bits(c);
        classes.latinLetter |= bits(lead);
        trails |= bits(letterTrail);
    }
    // A lead whose next byte is in the block and a letter's.
    classes.latinLetter &= trails >> 1;
    return classes;
}

}  // namespace

// Notes where tokens start without a branch on the token rule. Sixty-four
// bytes are classed at a time; only the code points that are not ASCII are
// decoded one by one. A token starts at a byte that is not white space and
// whose word-ness differs from the byte before; the bytes of one code point
// share its class, so none starts inside it. CR LF needs no care: both are
// white space, and no token starts at white space.
template <bool skipLead>
std::optional<CodePointCut> CodePointCut::vector(std::string_view text, std::vector<std::string_view>& tokens) {
    if (!startCut(text, tokens)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    CodePointCut cut;
    bool kept = true;
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t tokenStart = none;
    bool leading = skipLead;
    std::uint64_t lastWord = 0;  // the class of the byte before the block
    // Bytes at the head of the next block that belong to a code point begun in this one.
    std::uint64_t carried = 0, carriedWord = 0, carriedSpace = 0;
    alignas(16) unsigned char tail[64];
    for (std::size_t base = 0; base < size; base += 64) {
        const std::size_t count = std::min<std::size_t>(64, size - base);
        const unsigned char* block = bytes + base;
        if (count < 64) {
            std::memcpy(tail, block, count);
            std::memset(tail + count, 0, 64 - count);
            block = tail;
        }
        const std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        ByteClasses classes = classifyBlock(block);
        // Carried bytes are continuations, never a Latin-1 lead.
        const std::uint64_t latin = classes.latinLetter & valid;
        const std::uint64_t latinBytes = latin | (latin << 1);
        std::uint64_t word = (classes.word & ~carried) | carriedWord | latinBytes;
        std::uint64_t space = (classes.space & ~carried) | carriedSpace;
        std::uint64_t pending = classes.nonAscii & valid & ~carried & ~latinBytes;
        carried = carriedWord = carriedSpace = 0;
        while (pending) {
            const auto at = static_cast<unsigned>(std::countr_zero(pending));
            auto offset = static_cast<std::int32_t>(base + at);
            UChar32 point = 0;
            U8_NEXT(bytes, offset, static_cast<std::int32_t>(size), point);
            // A stray continuation byte decodes as an error too.
            const std::uint8_t properties = point < 0 ? 0 : clusterTable[point];
            if (!(properties & ClusterProperties::standAloneBit)) return std::nullopt;
            kept = kept && (properties & ClusterProperties::keptByNfcBit) != 0;
            const auto length = static_cast<unsigned>(offset - static_cast<std::int32_t>(base + at));
            const std::uint64_t span = ((std::uint64_t{1} << length) - 1) << at;
            const unsigned kind = properties & ClusterProperties::kindMask;
            if (kind == 0) word |= span;
            if (kind == 1) space |= span;
            pending &= ~span;
            if (at + length > 64) {
                carried = (std::uint64_t{1} << (at + length - 64)) - 1;
                carriedWord = kind == 0 ? carried : 0;
                carriedSpace = kind == 1 ? carried : 0;
            }
        }
        std::uint64_t starts = ~space & (word ^ ((word << 1) | lastWord)) & valid;
        lastWord = (word >> (count - 1)) & 1;
        if (tokenStart == none) {
            const std::uint64_t first = skipLead ? ~space & valid : valid & 1;
            if (!first) continue;  // white space all through the block
            const auto at = static_cast<unsigned>(std::countr_zero(first));
            tokenStart = base + at;
            if (leading) cut.lead = tokenStart;
            leading = false;
            starts &= (~std::uint64_t{0} << at) << 1;
        }
        for (; starts; starts &= starts - 1) {
            const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(starts));
            tokens.push_back(text.substr(tokenStart, at - tokenStart));
            tokenStart = at;
        }
    }
    if (tokenStart != none) {
        tokens.push_back(text.substr(tokenStart));
    } else if (skipLead) {
        cut.lead = size;
    }
    cut.keptByNfc = kept;
    return cut;
}

template std::optional<CodePointCut> CodePointCut::vector<false>(std::string_view, std::vector<std::string_view>&);
template std::optional<CodePointCut> CodePointCut::vector<true>(std::string_view, std::vector<std::string_view>&);
#endif

}  // namespace kelvane
