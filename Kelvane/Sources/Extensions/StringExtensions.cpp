/*
 * Helpers for trimming, cutting, splitting, searching and checking UTF-8 text. Functions that
 * return views point into the caller's text, which must outlive them; the others return their own
 * strings. Several take a quick path for ASCII bytes and turn to ICU only for the rest. Positions
 * are byte offsets throughout, even where characters are counted.
 */
#include "Extensions/StringExtensions.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <memory>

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
    // ICU's decoding macros give a negative value for malformed bytes, which must not reach the
    // property lookup.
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
        // Steps back over one whole code point and leaves the offset at its first byte. With begin
        // as the lower limit it never reads into the part already trimmed; text made only of white
        // space has stopped the loop before this, with begin equal to end.
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(begin), offset, c);
        if (!isSpaceOrNewline(c)) break;
        end = static_cast<std::size_t>(offset);
    }
    return text.substr(begin, end - begin);
}

// Counts grapheme clusters, so a letter and its combining marks are never parted. Two characters
// of "a\r\nbc" are "a\r\n", three bytes. Text with fewer characters than asked for comes back
// whole.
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
    // The iterator reads the UTF-8 through the UText, so its boundaries are byte offsets that can
    // cut the text directly. The UText stays open until the last boundary is read.
    it->setText(ut, status);
    int32_t boundary = it->first();
    for (std::size_t n = 0; n < count; ++n) {
        int32_t next = it->next();
        // At the end of the text the last real boundary is kept, since DONE is not a position.
        if (next == icu::BreakIterator::DONE) break;
        boundary = next;
    }
    utext_close(ut);
    return std::string(text.substr(0, static_cast<std::size_t>(boundary)));
}

std::string shortHash(std::string_view text) {
    return prefixCharacters(text, 7);
}

// Accepts only full-length hashes in either letter case; the seven characters from shortHash do
// not pass.
bool isValidSHA(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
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
    // Once either side holds a non-ASCII character both are case folded, which can change their
    // length: "ß" folds to "ss", so "STRASSE" is found in "straße". Only whether a match exists is
    // returned, so the shifted positions do no harm.
    icu::UnicodeString h = icu::UnicodeString::fromUTF8(icu::StringPiece(haystack.data(), static_cast<int32_t>(haystack.size())));
    icu::UnicodeString n = icu::UnicodeString::fromUTF8(icu::StringPiece(needle.data(), static_cast<int32_t>(needle.size())));
    h.foldCase();
    n.foldCase();
    return h.indexOf(n) >= 0;
}

// At most maxSplits pieces are cut off, and what is left follows as one more piece with its
// separators intact: "a  b c" split at spaces with a limit of 1 gives "a" and " b c". Runs of
// separators add no pieces and do not use up the limit.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator, std::size_t maxSplits) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator) continue;
        const bool appended = i > start;
        if (appended) pieces.push_back(text.substr(start, i - start));
        start = i + 1;
        // The size is compared only after a piece was added, so a maxSplits of 0 never matches and
        // sets no limit.
        if (appended && pieces.size() == maxSplits) break;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

// The limit counts all pieces, including the rest: "a,,b" with a limit of 2 gives "a" and ",b".
// The result always has at least one piece, so empty text gives one empty piece, and a limit of 0
// or 1 gives the whole text.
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

bool isValidUTF8(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        // Eight ASCII bytes at a time: git's output is mostly ASCII.
        if (i + 8 <= length) {
            std::uint64_t word;
            // The copy avoids a misaligned read. The mask tests the top bit of every byte, so the
            // byte order of the machine does not matter.
            std::memcpy(&word, data + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string repairedUTF8(std::string bytes) {
    if (isValidUTF8(bytes)) return bytes;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::string repaired;
    // A single bad byte grows from one byte to three, so the spare 16 bytes cover eight of them
    // before the string has to grow.
    repaired.reserve(bytes.size() + 16);
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            // Each malformed sequence becomes one U+FFFD, and the decoder has already moved past
            // it, so the loop goes on with the next sequence. Valid ones are copied byte for byte.
            repaired += "\xEF\xBF\xBD";
        } else {
            repaired.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        }
    }
    return repaired;
}

// Only the first byte counts: "-" alone qualifies, while empty text or a dash after a space does
// not.
bool looksLikeOption(std::string_view text) {
    return !text.empty() && text.front() == '-';
}

}  // namespace kelvane
