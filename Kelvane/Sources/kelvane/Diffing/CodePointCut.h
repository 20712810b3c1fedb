#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvane {

// The word tokenizer's cut in one pass, for text whose grapheme clusters are
// its code points (CR LF aside), nearly every line: a token starts at a code
// point that is not white space and whose word-ness differs from the one
// before; white space stays with the token before it. Two bodies give the
// same results: `vector` classes sixty-four bytes at a time and decodes only
// what is not ASCII, `scalar` goes one code point at a time. The tokenizer
// takes the vector body where the processor has it; both are compiled on
// every build that has its instructions, so one test holds them together.
struct CodePointCut {
    std::size_t lead = 0;   // the leading white space left out, in bytes
    bool keptByNfc = true;  // as WordTokenizer::lastTextKeptByNfc

    // The tokens of `text` (its leading white space left out when
    // `skipLead`) into `tokens`; none, with `tokens` undefined, when a code
    // point of the text may join another into one cluster, or the text is not
    // UTF-8. `starts` is scratch space kept between calls.
    template <bool skipLead>
    static std::optional<CodePointCut> scalar(std::string_view text, std::vector<std::string_view>& tokens,
                                              std::vector<std::uint32_t>& starts);
#if defined(__SSE2__)
    template <bool skipLead>
    static std::optional<CodePointCut> vector(std::string_view text, std::vector<std::string_view>& tokens);
#endif
};

}  // namespace kelvane
