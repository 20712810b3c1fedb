#include <kelvane/Diffing/WordTokenizer.h>

#include <kelvane/Diffing/ClusterProperties.h>
#include <kelvane/Diffing/CodePointCut.h>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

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

WordTokenizer::WordTokenizer() = default;
WordTokenizer::~WordTokenizer() = default;

WordTokenizer::Kind WordTokenizer::classify(std::string_view text, std::size_t begin) {
    unsigned char first = static_cast<unsigned char>(text[begin]);
    if (first < 0x80) return static_cast<Kind>(ClusterProperties::asciiKinds[first]);
    std::string_view head = text.substr(begin, 4);  // one code point at most
    UChar32 c = 0;
    int32_t offset = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(head.data()), offset, static_cast<int32_t>(head.size()), c);
    return kindOf(c);
}

WordTokenizer::Kind WordTokenizer::kindOf(std::int32_t c) {
    if (c < 0x80) return static_cast<Kind>(ClusterProperties::kindOf(c));
    return static_cast<Kind>(clusterTable[c] & ClusterProperties::kindMask);
}

// Turns clusters, fed in order, into tokens: a change between word and
// non-word starts a token, except that white space joins the token before
// it. The state lives in locals so that the per-character path through
// ASCII text keeps it in registers.
template <bool skipLead>
std::size_t WordTokenizer::cut(std::string_view text, std::vector<std::string_view>& tokens) {
    // Nearly every line is made of code points that stand alone, so the
    // clusters are the code points and one pass cuts it.
#if defined(__SSE2__)
    const auto fast = CodePointCut::vector<skipLead>(text, tokens);
#else
    const auto fast = CodePointCut::scalar<skipLead>(text, tokens, starts_);
#endif
    if (fast) {
        keptByNfc_ = fast->keptByNfc;
        return fast->lead;
    }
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
            add(i, static_cast<Kind>(ClusterProperties::asciiKinds[c]));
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
        if (ascii(i)) scratch_.push_back({i, i + 1, static_cast<Kind>(ClusterProperties::asciiKinds[c])});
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
        if (!(properties & ClusterProperties::standAloneBit)) {
            out.resize(mark);
            return false;
        }
        out.push_back({at, static_cast<std::size_t>(offset), static_cast<Kind>(properties & ClusterProperties::kindMask)});
        keptByNfc = keptByNfc && (properties & ClusterProperties::keptByNfcBit) != 0;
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
