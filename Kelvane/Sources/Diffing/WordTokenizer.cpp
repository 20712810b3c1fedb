#include "Diffing/WordTokenizer.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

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

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

WordTokenizer::WordTokenizer() = default;
WordTokenizer::~WordTokenizer() = default;

WordTokenizer::Kind WordTokenizer::classify(std::string_view text, std::size_t begin) {
    unsigned char first = static_cast<unsigned char>(text[begin]);
    if (first < 0x80) return static_cast<Kind>(asciiKinds[first]);
    UChar32 c = 0;
    auto offset = static_cast<int32_t>(begin);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
    if (c < 0) return Kind::other;
    if (c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) return Kind::word;
    if (u_isUWhiteSpace(c)) return Kind::space;
    return Kind::other;
}

void WordTokenizer::clusters(std::string_view text, std::vector<Cluster>& out) {
    out.clear();
    if (text.empty()) return;
    if (isAscii(text)) {
        // Between two ASCII characters there is always a cluster boundary, except in CR LF.
        for (std::size_t i = 0; i < text.size();) {
            std::size_t end = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
            out.push_back({i, end, classify(text, i)});
            i = end;
        }
        return;
    }
    if (!breaker_) breaker_ = std::make_unique<Breaker>();
    UErrorCode status = U_ZERO_ERROR;
    if (breaker_->iterator) {
        breaker_->text = utext_openUTF8(breaker_->text, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) breaker_->iterator->setText(breaker_->text, status);
    }
    if (!breaker_->iterator || U_FAILURE(status)) {
        // Without ICU's iterator fall back to code points.
        for (std::size_t i = 0; i < text.size();) {
            auto offset = static_cast<int32_t>(i);
            UChar32 c = 0;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
            out.push_back({i, static_cast<std::size_t>(offset), classify(text, i)});
            i = static_cast<std::size_t>(offset);
        }
        return;
    }
    std::size_t begin = 0;
    for (int32_t boundary = breaker_->iterator->next(); boundary != icu::BreakIterator::DONE;
         boundary = breaker_->iterator->next()) {
        auto end = std::min(static_cast<std::size_t>(boundary), text.size());
        if (end <= begin) continue;
        out.push_back({begin, end, classify(text, begin)});
        begin = end;
    }
    if (begin < text.size()) out.push_back({begin, text.size(), classify(text, begin)});
}

std::size_t WordTokenizer::split(std::string_view text, std::vector<std::string_view>& tokens) {
    tokens.clear();
    clusters(text, scratch_);
    std::size_t first = 0;
    while (first < scratch_.size() && scratch_[first].kind == Kind::space) ++first;
    std::size_t leading = first < scratch_.size() ? scratch_[first].begin : text.size();
    std::size_t tokenBegin = 0;
    bool open = false;
    bool lastIsWord = false;
    for (std::size_t i = first; i < scratch_.size(); ++i) {
        const auto& cluster = scratch_[i];
        bool isWord = cluster.kind == Kind::word;
        if (!open) {
            tokenBegin = cluster.begin;
            open = true;
        } else if (isWord != lastIsWord && cluster.kind != Kind::space) {
            tokens.push_back(text.substr(tokenBegin, cluster.begin - tokenBegin));
            tokenBegin = cluster.begin;
        }
        lastIsWord = isWord;
    }
    if (open) tokens.push_back(text.substr(tokenBegin));
    return leading;
}

void WordTokenizer::tokenize(std::string_view text, std::vector<std::string_view>& tokens) {
    tokens.clear();
    clusters(text, scratch_);
    std::size_t tokenBegin = 0;
    bool open = false;
    bool lastIsWord = false;
    for (const auto& cluster : scratch_) {
        bool isWord = cluster.kind == Kind::word;
        if (!open) {
            tokenBegin = cluster.begin;
            open = true;
        } else if (isWord != lastIsWord && cluster.kind != Kind::space) {
            tokens.push_back(text.substr(tokenBegin, cluster.begin - tokenBegin));
            tokenBegin = cluster.begin;
        }
        lastIsWord = isWord;
    }
    if (open) tokens.push_back(text.substr(tokenBegin));
}

}  // namespace kelvane
