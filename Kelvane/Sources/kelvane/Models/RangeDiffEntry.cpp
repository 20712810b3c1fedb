/*
 * Parses the output of git range-diff into one entry per commit pair, each with the patch text
 * printed below its header. parse walks the output line by line: matchHeader decides whether a
 * line opens a new entry, and other lines gather in a buffer that goes to the latest entry when
 * the next header or the end is reached. Cursor does the scanning for matchHeader and moves only
 * forward. Up to the point where an entry is stored, hashes and subjects are views into the
 * caller's output.
 */
#include <kelvane/Models/RangeDiffEntry.h>

namespace kelvane {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

struct Header {
    RangeDiffEntry::Change change;
    std::string_view oldHash, newHash, subject;
};

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // Must not be called at the end, as it reads without a bounds check; skipWhile and take test
    // for that first.
    char peek() const { return text_[pos_]; }
    std::string_view rest() const { return text_.substr(pos_); }

    std::size_t skipWhile(bool (*predicate)(char)) {
        std::size_t start = pos_;
        while (!atEnd() && predicate(peek())) ++pos_;
        return pos_ - start;
    }
    bool take(char c) {
        if (atEnd() || peek() != c) return false;
        ++pos_;
        return true;
    }
    // "-" or a run of digits: a position, optionally right-aligned.
    bool position() {
        if (take('-')) return true;
        return skipWhile(isDigit) > 0;
    }
    // A run of lower-case hex digits or a run of dashes.
    std::optional<std::string_view> hash() {
        std::size_t start = pos_;
        // A failed first run consumes nothing, so the dashes are tried from the same place. The
        // two kinds don't mix: in "--ab" only the dashes are taken, and matchHeader then refuses
        // the line for lack of a space.
        if (skipWhile(isLowerHex) == 0 && skipWhile([](char c) { return c == '-'; }) == 0) return std::nullopt;
        return text_.substr(start, pos_ - start);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// True for a line terminator that "." never matches: CR, LF, NEL, LS, PS.
std::size_t lineTerminatorAt(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

// A header line: "<pos>: <old hash> <marker> <pos>: <new hash> <subject>",
// positions "-" or numbers, hashes hex or all dashes. Hand-written so long
// patch lines cost one linear scan.
std::optional<Header> matchHeader(std::string_view line) {
    Cursor cursor(line);
    cursor.skipWhile(isSpace);
    if (!cursor.position() || !cursor.take(':') || cursor.skipWhile(isSpace) == 0) return std::nullopt;
    auto oldHash = cursor.hash();
    if (!oldHash || cursor.skipWhile(isSpace) == 0 || cursor.atEnd()) return std::nullopt;
    RangeDiffEntry::Change change;
    switch (cursor.peek()) {
        case '=': change = RangeDiffEntry::Change::unchanged; break;
        case '!': change = RangeDiffEntry::Change::modified; break;
        case '<': change = RangeDiffEntry::Change::removed; break;
        case '>': change = RangeDiffEntry::Change::added; break;
        default: return std::nullopt;
    }
    cursor.take(cursor.peek());
    if (cursor.skipWhile(isSpace) == 0) return std::nullopt;
    if (!cursor.position() || !cursor.take(':') || cursor.skipWhile(isSpace) == 0) return std::nullopt;
    auto newHash = cursor.hash();
    if (!newHash || cursor.atEnd() || !isSpace(cursor.peek())) return std::nullopt;
    // Only one separating character is dropped, so further leading spaces stay in the subject.
    std::string_view subject = cursor.rest().substr(1);
    // The subject runs to the end of the line; a line terminator may only end it.
    for (std::size_t i = 0; i < subject.size();) {
        std::size_t width = lineTerminatorAt(subject, i);
        if (width == 0) {
            ++i;
        } else if (i + width == subject.size()) {
            // A line from CRLF output still ends in CR here, since parse cuts at LF only; it is
            // removed, while a terminator inside the subject refuses the line.
            subject = subject.substr(0, i);
            break;
        } else {
            return std::nullopt;
        }
    }
    return Header{change, *oldHash, *newHash, subject};
}

std::optional<std::string> commitOrNone(std::string_view hash) {
    // An all-dash hash means the commit has no counterpart on that side, as for an added or
    // removed one.
    if (hash.find_first_not_of('-') == std::string_view::npos) return std::nullopt;
    return std::string(hash);
}

std::string_view trimNewlines(std::string_view text) {
    while (!text.empty()) {
        std::size_t width = lineTerminatorAt(text, 0);
        if (width == 0) break;
        text.remove_prefix(width);
    }
    while (!text.empty()) {
        std::size_t width = 0;
        for (std::size_t w = 1; w <= 3 && w <= text.size(); ++w) {
            // Going backwards, a terminator counts only if its width reaches exactly to the end: a
            // last byte 0x85 is nothing alone, but with w = 2 and 0xC2 before it, it is cut off.
            if (lineTerminatorAt(text, text.size() - w) == w) {
                width = w;
                break;
            }
        }
        if (width == 0) break;
        text.remove_suffix(width);
    }
    return text;
}

}  // namespace

std::vector<RangeDiffEntry> RangeDiffEntry::parse(std::string_view output) {
    std::vector<RangeDiffEntry> entries;
    std::string pending;
    // Tells an empty first patch line from no line at all, so that newlines go only between lines.
    bool hasPending = false;
    auto finishPatch = [&] {
        // With no entry yet there is nowhere to put a patch, and nothing has been gathered either.
        if (!entries.empty()) entries.back().patch = std::string(trimNewlines(pending));
        pending.clear();
        hasPending = false;
    };
    std::string_view rest = output;
    while (true) {
        auto cut = rest.find('\n');
        std::string_view line = rest.substr(0, cut);
        if (auto header = matchHeader(line)) {
            // Must run before the push, because it writes to the last entry, which is still the
            // previous one.
            finishPatch();
            entries.push_back(RangeDiffEntry{header->change, commitOrNone(header->oldHash),
                                             commitOrNone(header->newHash), std::string(header->subject), {}});
        } else if (!entries.empty()) {
            if (hasPending) pending += '\n';
            pending += line;
            hasPending = true;
        }
        // Tested after the line is handled, so a last line without a newline counts. Output ending
        // in a newline gives one more empty line, whose trace trimNewlines removes.
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    // The last entry has no header after it to close its patch.
    finishPatch();
    return entries;
}

}  // namespace kelvane
