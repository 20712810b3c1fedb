/*
 * Reads one line of clone progress into a stage name and up to three numbers. The line is trimmed
 * and freed of the server's "remote: " mark, then cut at its first colon. What follows the colon
 * is searched separately for a percentage and for a pair of counts, so either can be absent
 * without losing the other.
 */
#include <kelvane/Models/CloneProgress.h>

#include <charconv>

namespace kelvane {

namespace {

bool isProgressDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimProgressField(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A whole decimal integer; nothing when empty, not all digits or too large.
std::optional<std::int64_t> parseProgressInteger(std::string_view digits) {
    std::int64_t value = 0;
    // from_chars stops at the first character it can't use, so the end is compared as well: "12x"
    // would otherwise pass as 12.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Digits then "%" at the very start of `rest`.
std::optional<std::int64_t> leadingPercent(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && isProgressDigit(rest[i])) ++i;
    // The bound is tested before rest[i] is read, as the digits may run to the end of the text.
    if (i == 0 || i >= rest.size() || rest[i] != '%') return std::nullopt;
    return parseProgressInteger(rest.substr(0, i));
}

// The first "(digits/digits)" pair, where each side is a digit followed by
// digits and thousands separators.
std::optional<std::pair<std::string_view, std::string_view>> firstCountPair(std::string_view rest) {
    // Gives the index just past a number starting at i, or npos when no digit stands there; a
    // separator can't come first.
    auto numberEnd = [&](std::size_t i) {
        if (i >= rest.size() || !isProgressDigit(rest[i])) return std::string_view::npos;
        while (i < rest.size() && (isProgressDigit(rest[i]) || rest[i] == ',')) ++i;
        return i;
    };
    // A parenthesis that doesn't open a pair is passed over and the search goes on at the next
    // one, so "(a) (3/7)" still gives 3 and 7.
    for (std::size_t open = rest.find('('); open != std::string_view::npos; open = rest.find('(', open + 1)) {
        std::size_t slash = numberEnd(open + 1);
        if (slash == std::string_view::npos || slash >= rest.size() || rest[slash] != '/') continue;
        std::size_t close = numberEnd(slash + 1);
        if (close == std::string_view::npos || close >= rest.size() || rest[close] != ')') continue;
        return std::make_pair(rest.substr(open + 1, slash - open - 1), rest.substr(slash + 1, close - slash - 1));
    }
    return std::nullopt;
}

// Drops the separators before reading, so "1,234" becomes 1234.
std::optional<std::int64_t> parseCount(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != ',') digits.push_back(c);
    }
    return parseProgressInteger(digits);
}

}  // namespace

std::optional<CloneProgress> CloneProgress::parse(std::string_view line) {
    std::string_view text = trimProgressField(line);
    if (text.empty()) return std::nullopt;
    constexpr std::string_view remotePrefix = "remote: ";
    // Text can't become empty here: it was trimmed, so it doesn't end in the prefix's space and
    // something must follow it.
    if (text.substr(0, remotePrefix.size()) == remotePrefix) text.remove_prefix(remotePrefix.size());

    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return CloneProgress{std::string(text), {}, {}, {}};

    std::string_view stage = trimProgressField(text.substr(0, colon));
    if (stage.empty()) return std::nullopt;
    std::string_view rest = trimProgressField(text.substr(colon + 1));

    CloneProgress progress{std::string(stage), leadingPercent(rest), {}, {}};
    if (auto pair = firstCountPair(rest)) {
        progress.completed = parseCount(pair->first);
        progress.total = parseCount(pair->second);
    }
    return progress;
}

}  // namespace kelvane
