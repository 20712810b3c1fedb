#include <kelvane/Diffing/WordTokenizer.h>

#include <kelvane/Diffing/CodePointTable.h>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <array>
#include <cstdint>
#include <limits>

namespace kelvane {

struct WordTokenizer::Breaker {
    std::unique_ptr<icu::BreakIterator> iterator;
    UText* text = nullptr;

    Breaker() {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator.reset();
    }
    ~Breaker() {
        if (text) utext_close(text);
    }
};

namespace {

constexpr std::array<unsigned char, 128> asciiKinds = [] {
    // 0 word, 1 space, 2 other; matches the Unicode properties for ASCII.
    std::array<unsigned char, 128> kinds{};
    for (int c = 0; c < 128; ++c) {
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        bool space = c == ' ' || (c >= '\t' && c <= '\r');
        kinds[static_cast<std::size_t>(c)] = word ? 0 : space ? 1 : 2;
    }
    return kinds;
}();

// As WordTokenizer::Kind: 0 word, 1 space, 2 other.
std::uint8_t kindCode(std::int32_t c) {
    if (c < 0) return 2;
    if (c < 0x80) return asciiKinds[static_cast<std::size_t>(c)];
    if (c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) return 0;
    if (u_isUWhiteSpace(c)) return 1;
    return 2;
}

// Code points that are a grapheme cluster by themselves between any two
// others of the kind: cluster break property Other. No rule of the Unicode
// cluster algorithm joins two of them, or one and ASCII (pictographs join
// only across a zero-width joiner, which is not of the kind), so text made
// of them breaks at every code point and needs no iterator.
constexpr std::uint8_t standAloneBit = 4;
// A starter that NFC keeps as it is: text of such code points is in NFC.
constexpr std::uint8_t keptByNfcBit = 8;

// A code point's kind, plus `standAloneBit` and `keptByNfcBit`; one lookup
// per code point where text is not ASCII.
std::uint8_t clusterProperties(std::int32_t c) {
    const bool alone = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
    const bool kept = u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES && u_getCombiningClass(c) == 0;
    return static_cast<std::uint8_t>(kindCode(c) | (alone ? standAloneBit : 0) | (kept ? keptByNfcBit : 0));
}

CodePointTable<clusterProperties> clusterTable;

}  // namespace

WordTokenizer::WordTokenizer() = default;
WordTokenizer::~WordTokenizer() = default;

WordTokenizer::Kind WordTokenizer::classify(std::string_view text, std::size_t begin) {
    unsigned char first = static_cast<unsigned char>(text[begin]);
    if (first < 0x80) return static_cast<Kind>(asciiKinds[first]);
    std::string_view head = text.substr(begin, 4);  // one code point at most
    UChar32 c = 0;
    int32_t offset = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(head.data()), offset, static_cast<int32_t>(head.size()), c);
    return kindOf(c);
}

WordTokenizer::Kind WordTokenizer::kindOf(std::int32_t c) {
    if (c < 0x80) return static_cast<Kind>(kindCode(c));
    return static_cast<Kind>(clusterTable[c] & 3);
}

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
#endif

// Nearly every line is made of code points that stand alone, so the clusters
// are the code points: one pass notes where tokens start without a branch on
// the token rule. Sixty-four bytes are classed at a time; only the code points
// that are not ASCII are decoded one by one. A token starts at a byte that is
// not white space and whose word-ness differs from the byte before; the bytes
// of one code point share its class, so none starts inside it. CR LF needs no
// care: both are white space, and no token starts at white space.
template <bool skipLead>
bool WordTokenizer::cutCodePoints(std::string_view text, std::vector<std::string_view>& tokens, std::size_t& lead) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    tokens.clear();
    lead = 0;
    bool kept = true;
#if defined(__SSE2__)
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
            if (!(properties & standAloneBit)) return false;
            kept = kept && (properties & keptByNfcBit) != 0;
            const auto length = static_cast<unsigned>(offset - static_cast<std::int32_t>(base + at));
            const std::uint64_t span = ((std::uint64_t{1} << length) - 1) << at;
            const unsigned kind = properties & 3;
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
            if (leading) lead = tokenStart;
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
        lead = size;
    }
    keptByNfc_ = kept;
    return true;
#else
    // The kind and length of the cluster at `at`; false where it may not stand alone.
    auto next = [&](std::size_t at, unsigned& kind, std::size_t& length) {
        const unsigned char c = bytes[at];
        if (c < 0x80) {
            kind = asciiKinds[c];
            length = (c == '\r' && at + 1 < size && bytes[at + 1] == '\n') ? 2 : 1;
            return true;
        }
        auto offset = static_cast<int32_t>(at);
        UChar32 point = 0;
        U8_NEXT(bytes, offset, static_cast<int32_t>(size), point);
        const std::uint8_t properties = point < 0 ? 0 : clusterTable[point];
        if (!(properties & standAloneBit)) return false;
        kind = properties & 3;
        kept = kept && (properties & keptByNfcBit) != 0;
        length = static_cast<std::size_t>(offset) - at;
        return true;
    };
    std::size_t i = 0;
    unsigned kind = 0;
    std::size_t length = 0;
    if constexpr (skipLead) {
        for (; i < size; i += length) {
            if (!next(i, kind, length)) return false;
            if (kind != 1) break;
        }
        lead = i;
    }
    keptByNfc_ = kept;
    if (i == size) return true;
    if constexpr (!skipLead) {
        if (!next(i, kind, length)) return false;
    }
    starts_.resize(size - i + 1);
    std::uint32_t* starts = starts_.data();
    std::size_t count = 0;
    starts[count++] = static_cast<std::uint32_t>(i);
    bool lastIsWord = kind == 0;
    for (i += length; i < size; i += length) {
        if (!next(i, kind, length)) return false;
        const bool isWord = kind == 0;
        starts[count] = static_cast<std::uint32_t>(i);
        count += static_cast<std::size_t>((kind != 1) & (isWord != lastIsWord));
        lastIsWord = isWord;
    }
    tokens.reserve(count);
    for (std::size_t k = 0; k + 1 < count; ++k) tokens.push_back(text.substr(starts[k], starts[k + 1] - starts[k]));
    tokens.push_back(text.substr(starts[count - 1]));
    keptByNfc_ = kept;
    return true;
#endif
}

// Turns clusters, fed in order, into tokens: a change between word and
// non-word starts a token, except that white space joins the token before
// it. The state lives in locals so that the per-character path through
// ASCII text keeps it in registers.
template <bool skipLead>
std::size_t WordTokenizer::cut(std::string_view text, std::vector<std::string_view>& tokens) {
    if (std::size_t fastLead = 0; cutCodePoints<skipLead>(text, tokens, fastLead)) return fastLead;
    tokens.clear();
    keptByNfc_ = true;
    bool skipping = skipLead;
    std::size_t lead = 0;
    std::size_t tokenBegin = 0;
    bool open = false;
    bool lastIsWord = false;
    auto add = [&](std::size_t begin, Kind kind) {
        if (skipping) {
            if (kind == Kind::space) return;
            skipping = false;
            lead = begin;
        }
        const bool isWord = kind == Kind::word;
        if (!open) {
            tokenBegin = begin;
            open = true;
        } else if (isWord != lastIsWord && kind != Kind::space) {
            tokens.push_back(text.substr(tokenBegin, begin - tokenBegin));
            tokenBegin = begin;
        }
        lastIsWord = isWord;
    };
    clusters(text, add);
    if (open) tokens.push_back(text.substr(tokenBegin));
    return skipping ? text.size() : lead;
}

template <typename Add>
void WordTokenizer::clusters(std::string_view text, Add& add) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    auto ascii = [&](std::size_t i) { return bytes[i] < 0x80; };
    auto feed = [&] {
        for (const Cluster& cluster : scratch_) add(cluster.begin, cluster.kind);
    };
    std::size_t i = 0;
    while (i < size) {
        // Between two ASCII characters there is always a cluster boundary,
        // except inside CR LF; only text around other characters needs ICU.
        const unsigned char c = bytes[i];
        if (c < 0x80 && (i + 1 == size || ascii(i + 1))) {
            add(i, static_cast<Kind>(asciiKinds[c]));
            i += (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        // A non-ASCII stretch with the ASCII character before it (a possible
        // base for combining marks) and the ASCII character after it.
        scratch_.clear();
        std::size_t stop = ascii(i) ? i + 1 : i;
        while (stop < size && !ascii(stop)) ++stop;
        // Most such text is code points that stand alone: accented and
        // non-Latin letters, CJK, punctuation.
        if (ascii(i)) scratch_.push_back({i, i + 1, static_cast<Kind>(asciiKinds[c])});
        if (standAloneClusters(text, ascii(i) ? i + 1 : i, stop, scratch_, keptByNfc_)) {
            feed();
            i = stop;
            continue;
        }
        scratch_.clear();
        keptByNfc_ = false;
        std::size_t windowEnd = std::min(stop + 1, size);
        if (!icuClusters(text, i, windowEnd, stop, scratch_)) {
            // No boundary where the stretch ends (a prepended mark): let ICU read the rest.
            scratch_.clear();
            icuClusters(text, i, size, size, scratch_);
            feed();
            return;
        }
        feed();
        i = stop;
    }
}

bool WordTokenizer::standAloneClusters(std::string_view text, std::size_t begin, std::size_t stop,
                                      std::vector<Cluster>& out, bool& keptByNfc) {
    const std::size_t mark = out.size();
    for (std::size_t at = begin; at < stop;) {
        auto offset = static_cast<int32_t>(at);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(stop), c);
        const std::uint8_t properties = c < 0 ? 0 : clusterTable[c];
        if (!(properties & standAloneBit)) {
            out.resize(mark);
            return false;
        }
        out.push_back({at, static_cast<std::size_t>(offset), static_cast<Kind>(properties & 3)});
        keptByNfc = keptByNfc && (properties & keptByNfcBit) != 0;
        at = static_cast<std::size_t>(offset);
    }
    return true;
}

bool WordTokenizer::icuClusters(std::string_view text, std::size_t begin, std::size_t windowEnd, std::size_t stop,
                                std::vector<Cluster>& out) {
    std::string_view window = text.substr(begin, windowEnd - begin);
    if (!breaker_) breaker_ = std::make_unique<Breaker>();
    UErrorCode status = U_ZERO_ERROR;
    if (breaker_->iterator) {
        breaker_->text = utext_openUTF8(breaker_->text, window.data(), static_cast<int64_t>(window.size()), &status);
        if (U_SUCCESS(status)) breaker_->iterator->setText(breaker_->text, status);
    }
    std::size_t mark = out.size();
    std::size_t start = begin;
    auto emit = [&](std::size_t end) {
        out.push_back({start, end, classify(text, start)});
        start = end;
    };
    if (!breaker_->iterator || U_FAILURE(status)) {
        // Without ICU's iterator fall back to code points.
        while (start < stop) {
            auto offset = static_cast<int32_t>(start);
            UChar32 c = 0;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(stop), c);
            emit(static_cast<std::size_t>(offset));
        }
        return true;
    }
    for (int32_t boundary = breaker_->iterator->next(); boundary != icu::BreakIterator::DONE;
         boundary = breaker_->iterator->next()) {
        std::size_t end = std::min(begin + static_cast<std::size_t>(boundary), stop);
        if (end > start) emit(end);
        if (end >= stop) break;
    }
    if (start < stop) emit(stop);
    if (stop < windowEnd && !breaker_->iterator->isBoundary(static_cast<int32_t>(stop - begin))) {
        out.resize(mark);
        return false;
    }
    return true;
}

std::size_t WordTokenizer::split(std::string_view text, std::vector<std::string_view>& tokens) {
    return cut<true>(text, tokens);
}

void WordTokenizer::tokenize(std::string_view text, std::vector<std::string_view>& tokens) {
    cut<false>(text, tokens);
}

}  // namespace kelvane
