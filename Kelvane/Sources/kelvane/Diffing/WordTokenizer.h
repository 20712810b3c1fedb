#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvane {

// Cuts a line into the tokens the word highlighter compares. Characters are
// grapheme clusters; a cluster is a word character when its first code point
// is a Unicode letter or number, or "_". Word runs are tokens, runs of other
// characters are tokens, and white space stays with the token before it.
//
// Not thread-safe: one instance per parse keeps its break iterator.
class WordTokenizer {
public:
    WordTokenizer();
    ~WordTokenizer();
    WordTokenizer(const WordTokenizer&) = delete;
    WordTokenizer& operator=(const WordTokenizer&) = delete;

    // Splits a line into its leading white space (whole clusters) and the
    // tokens of the rest; returns the length in bytes of the white space.
    std::size_t split(std::string_view text, std::vector<std::string_view>& tokens);
    // Whether the text last split or tokenized is made only of code points
    // that NFC keeps as they are (starters that compose with nothing), so
    // that each of its tokens is in NFC. False where that was not looked up.
    bool lastTextKeptByNfc() const { return keptByNfc_; }

    // The tokens of `text`, as views into it; they concatenate to the text.
    void tokenize(std::string_view text, std::vector<std::string_view>& tokens);
    std::vector<std::string_view> tokenize(std::string_view text) {
        std::vector<std::string_view> tokens;
        tokenize(text, tokens);
        return tokens;
    }

private:
    enum class Kind : unsigned char { word, space, other };
    struct Cluster {
        std::size_t begin, end;
        Kind kind;
    };

    // The tokens of `text`, its leading white space left out when `skipLead`;
    // returns the length of that white space (0 without `skipLead`).
    template <bool skipLead>
    std::size_t cut(std::string_view text, std::vector<std::string_view>& tokens);
    // Hands every cluster of `text` to `add(begin, kind)`, in order.
    template <typename Add>
    void clusters(std::string_view text, Add& add);
    // Clusters of text[begin, stop) as ICU finds them reading up to
    // `windowEnd`; false when `stop` turns out not to be a boundary.
    bool icuClusters(std::string_view text, std::size_t begin, std::size_t windowEnd, std::size_t stop,
                     std::vector<Cluster>& out);
    // Clusters of text[begin, stop) when each code point in it is one by
    // itself; false, with `out` unchanged, when one is not.
    // `keptByNfc` turns false at a code point NFC may change.
    static bool standAloneClusters(std::string_view text, std::size_t begin, std::size_t stop, std::vector<Cluster>& out,
                                   bool& keptByNfc);
    static Kind classify(std::string_view text, std::size_t begin);
    static Kind kindOf(std::int32_t c);  // negative: not a code point

    struct Breaker;  // the ICU cluster iterator, made on first non-ASCII text
    std::unique_ptr<Breaker> breaker_;
    std::vector<Cluster> scratch_;  // the clusters of one non-ASCII stretch
    std::vector<std::uint32_t> starts_;  // scratch of the scalar CodePointCut
    bool keptByNfc_ = true;
};

}  // namespace kelvane
