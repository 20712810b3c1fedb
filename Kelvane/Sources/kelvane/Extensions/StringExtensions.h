#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the engine. All texts are UTF-8.
namespace kelvane {

// The text without Unicode white space or line breaks at either end.
std::string trimmed(std::string_view text);
// The same without a copy: a view into `text`.
std::string_view trimmedView(std::string_view text);

// The first `count` user-perceived characters (grapheme clusters), or all of
// the text when it is shorter.
std::string prefixCharacters(std::string_view text, std::size_t count);

// The short form of an object id: its first seven characters.
std::string shortHash(std::string_view text);

// True for exactly 40 or 64 hexadecimal digits.
bool isValidSHA(std::string_view text);

// "stash@{<index>}".
std::string stashId(std::int64_t index);

// Case-insensitive containment under Unicode case folding.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);

// Splits at `separator`, dropping empty pieces. After `maxSplits` pieces the
// rest is kept whole as one more piece.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator,
                                                 std::size_t maxSplits = static_cast<std::size_t>(-1));

// Splits at `separator` into at most `maxPieces`, keeping empty pieces; the
// last piece holds the rest.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator,
                                                std::size_t maxPieces = static_cast<std::size_t>(-1));

// True when the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view text);
// How many times `byte` occurs in `text`.
std::size_t countOf(std::string_view text, char byte);
// The code points of well-formed UTF-8, a CR LF pair counted once: close to
// the character count, read from the bytes alone.
std::size_t codePointCount(std::string_view text);
// The bytes 10xxxxxx: in well-formed UTF-8, those that continue a code point.
std::size_t continuationByteCount(std::string_view text);
// The two bodies of each count: the one above takes the vector body where the
// processor has one. Both are compiled on every build that has the vector's
// instructions, so one test holds them to the same answers.
std::size_t countOfScalar(std::string_view text, char byte);
std::size_t continuationByteCountScalar(std::string_view text);
#if defined(__SSE2__)
std::size_t countOfVector(std::string_view text, char byte);
std::size_t continuationByteCountVector(std::string_view text);
#endif
// Well-formed UTF-8 as it is; otherwise each ill-formed sequence becomes U+FFFD.
std::string repairedUTF8(std::string bytes);

// True when the text would be read by git as an option.
bool looksLikeOption(std::string_view text);

}  // namespace kelvane
