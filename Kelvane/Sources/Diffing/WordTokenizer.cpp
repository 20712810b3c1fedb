#include "Diffing/WordTokenizer.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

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

// Code points that are a grapheme cluster by themselves between any two
// others of the kind: cluster break property Other. No rule of the Unicode
// cluster algorithm joins two of them, or one and ASCII (pictographs join
// only across a zero-width joiner, which is not of the kind), so text made
// of them breaks at every code point and needs no iterator. Looked up per
// 256 code points on first use.
class StandAloneCodePoints {
public:
    bool contains(UChar32 c) {
        if (c > 0xffff) return computed(c);
        const auto page = static_cast<std::size_t>(c) >> 8;
        if (!ready_[page].load(std::memory_order_acquire)) {
            // Two threads may fill a page at once; both write the same bits.
            for (std::size_t word = page * 4; word < page * 4 + 4; ++word) {
                std::uint64_t bits = 0;
                for (std::size_t bit = 0; bit < 64; ++bit) {
                    if (computed(static_cast<UChar32>(word * 64 + bit))) bits |= std::uint64_t{1} << bit;
                }
                bits_[word].store(bits, std::memory_order_relaxed);
            }
            ready_[page].store(true, std::memory_order_release);
        }
        return (bits_[static_cast<std::size_t>(c) >> 6].load(std::memory_order_relaxed) >> (c & 63)) & 1;
    }

private:
    static bool computed(UChar32 c) {
        return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
    }

    std::array<std::atomic<std::uint64_t>, 1024> bits_{};
    std::array<std::atomic<bool>, 256> ready_{};
};

StandAloneCodePoints standAlone;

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
    if (c < 0) return Kind::other;
    if (c < 0x80) return static_cast<Kind>(asciiKinds[static_cast<std::size_t>(c)]);
    if (c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) return Kind::word;
    if (u_isUWhiteSpace(c)) return Kind::space;
    return Kind::other;
}

void WordTokenizer::clusters(std::string_view text, std::vector<Cluster>& out) {
    out.clear();
    auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) < 0x80; };
    std::size_t i = 0;
    while (i < text.size()) {
        // Between two ASCII characters there is always a cluster boundary,
        // except inside CR LF; only text around other characters needs ICU.
        if (ascii(i) && (i + 1 == text.size() || ascii(i + 1))) {
            std::size_t end = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
            out.push_back({i, end, classify(text, i)});
            i = end;
            continue;
        }
        // A non-ASCII stretch with the ASCII character before it (a possible
        // base for combining marks) and the ASCII character after it.
        std::size_t stop = ascii(i) ? i + 1 : i;
        while (stop < text.size() && !ascii(stop)) ++stop;
        // Most such text is code points that stand alone: accented and
        // non-Latin letters, CJK, punctuation.
        const std::size_t mark = out.size();
        if (ascii(i)) out.push_back({i, i + 1, classify(text, i)});
        if (standAloneClusters(text, ascii(i) ? i + 1 : i, stop, out)) {
            i = stop;
            continue;
        }
        out.resize(mark);
        std::size_t windowEnd = std::min(stop + 1, text.size());
        if (!icuClusters(text, i, windowEnd, stop, out)) {
            // No boundary where the stretch ends (a prepended mark): let ICU read the rest.
            icuClusters(text, i, text.size(), text.size(), out);
            return;
        }
        i = stop;
    }
}

bool WordTokenizer::standAloneClusters(std::string_view text, std::size_t begin, std::size_t stop,
                                      std::vector<Cluster>& out) {
    const std::size_t mark = out.size();
    for (std::size_t at = begin; at < stop;) {
        auto offset = static_cast<int32_t>(at);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(stop), c);
        if (c < 0 || !standAlone.contains(c)) {
            out.resize(mark);
            return false;
        }
        out.push_back({at, static_cast<std::size_t>(offset), kindOf(c)});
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
    clusters(text, scratch_);
    std::size_t first = 0;
    while (first < scratch_.size() && scratch_[first].kind == Kind::space) ++first;
    collectTokens(text, first, tokens);
    return first < scratch_.size() ? scratch_[first].begin : text.size();
}

void WordTokenizer::tokenize(std::string_view text, std::vector<std::string_view>& tokens) {
    clusters(text, scratch_);
    collectTokens(text, 0, tokens);
}

void WordTokenizer::collectTokens(std::string_view text, std::size_t firstCluster,
                                  std::vector<std::string_view>& tokens) const {
    tokens.clear();
    std::size_t tokenBegin = 0;
    bool open = false;
    bool lastIsWord = false;
    for (std::size_t i = firstCluster; i < scratch_.size(); ++i) {
        const auto& cluster = scratch_[i];
        bool isWord = cluster.kind == Kind::word;
        if (!open) {
            tokenBegin = cluster.begin;
            open = true;
        } else if (isWord != lastIsWord && cluster.kind != Kind::space) {
            // A change between word and non-word closes the token, except
            // that white space always joins the token before it.
            tokens.push_back(text.substr(tokenBegin, cluster.begin - tokenBegin));
            tokenBegin = cluster.begin;
        }
        lastIsWord = isWord;
    }
    if (open) tokens.push_back(text.substr(tokenBegin));
}

}  // namespace kelvane
