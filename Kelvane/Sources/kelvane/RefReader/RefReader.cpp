/*
 * Answers ref, HEAD and stash questions by running git and turning its output into values. Refs,
 * HEAD and stashes follow one path: look in the cache, run git on a miss, give up with an empty
 * answer on a non-zero exit, then parse, store and return. The current branch skips the cache.
 * Because the store comes last, a failed run or an unusable HEAD id is not remembered, and the
 * next call asks git again. The parsing helpers work on views into git's output, so that output
 * must outlive them.
 */
#include <kelvane/RefReader/RefReader.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/RefReader/RefListingParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvane {

namespace {

// `breaks` is a set of characters, each ending a line by itself. "a\n\nb" gives "a" and "b": the
// search from 2 finds the break at 2, an empty line, and the last line runs to the end of the
// text. The results view `text`.
std::vector<std::string_view> nonEmptyLines(std::string_view text, std::string_view breaks) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(breaks, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}


std::string_view trimSpacesAndTabs(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text must be the number: "12x" stops at the x, short of the end, and is refused, as
// are an empty text and a value beyond 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::chrono::system_clock::time_point parseDate(std::string_view text) {
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Beyond what the clock can hold counts as unreadable too.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
        std::fabs(seconds) > 9e9) {
        // An unreadable date does not fail the caller; the time of parsing stands in for it.
        return std::chrono::system_clock::now();
    }
    // On a clock that counts nanoseconds in 64 bits, the limit of 9e9 seconds is 9e18 ticks, just
    // under the maximum of about 9.22e18, so the cast cannot overflow.
    return std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds))};
}

}  // namespace

RefReader::RefReader(std::shared_ptr<GitCommandable> commandRunner, std::shared_ptr<ObjectCacheProtocol> cache)
    : commandRunner_(std::move(commandRunner)), cache_(std::move(cache)) {}

RefsByCommit RefReader::getRefs(const base::CancellationToken& token) {
    // Copies of the refs share one body, so neither the hit nor the store copies them.
    if (auto cached = cache_->get<RefsByCommit>(CacheKey::refs())) return *cached;
    // Parsed while git still lists them, read into the refs' own memory.
    // Names keep git's bytes: a branch whose name is not UTF-8 must reach
    // git again as that branch.
    RefListingParser parser;
    CommandResult result = commandRunner_->runFillingOutput(GitCommand::ShowRef{}, token, parser);
    // show-ref also exits non-zero when the repository has no refs, so that case ends here too,
    // and nothing is cached.
    if (result.exitCode != 0) return {};
    RefsByCommit refs = parser.finish();
    cache_->set(CacheKey::refs(), refs);
    return refs;
}

RefsByCommit RefReader::parseRefs(std::string_view output) {
    RefListingParser parser;
    parser.feed(output);
    return parser.finish();
}

std::optional<std::string> RefReader::getHEAD(const base::CancellationToken& token) {
    if (auto cached = cache_->get<std::string>(CacheKey::head())) return *cached;
    CommandResult result = commandRunner_->run(GitCommand::RevParse{"HEAD"}, token);
    if (result.exitCode != 0) return std::nullopt;
    std::string hash = trimmed(result.standardOutput);
    // Checked before the store, so that text which is not an id cannot stay in the cache as HEAD.
    if (hash.empty() || !isValidSHA(hash)) return std::nullopt;
    cache_->set(CacheKey::head(), hash);
    return hash;
}

std::optional<std::string> RefReader::getHEADBranch(const base::CancellationToken& token) {
    static constexpr std::string_view heads = "refs/heads/";
    CommandResult result = commandRunner_->run(GitCommand::SymbolicRef{}, token);
    if (result.exitCode != 0) return std::nullopt;
    std::string ref = trimmed(result.standardOutput);
    if (!ref.starts_with(heads)) return std::nullopt;
    // Only the prefix goes: "refs/heads/feature/x" gives "feature/x", slashes kept.
    return ref.substr(heads.size());
}

std::vector<Stash> RefReader::getStashes(const base::CancellationToken& token) {
    if (auto cached = cache_->get<std::vector<Stash>>(CacheKey::stashes())) return *cached;
    CommandResult result = commandRunner_->run(GitCommand::StashList{}, token);
    if (result.exitCode != 0) return {};
    std::vector<Stash> stashes = parseStashes(result.standardOutput);
    cache_->set(CacheKey::stashes(), stashes);
    return stashes;
}

std::vector<Stash> RefReader::parseStashes(std::string_view output) {
    std::vector<Stash> stashes;
    for (std::string_view line : nonEmptyLines(output, "\n")) {
        auto pieces = splitKeepingEmpty(line, '\0', 4);
        // The fields are selector, commit id, time and subject, split at NUL bytes; another count
        // means the line is not in that format.
        if (pieces.size() != 4) continue;

        std::string_view selector = pieces[0];
        std::size_t open = selector.find('{');
        std::size_t close = selector.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
        // The index is what stands between the braces: in "stash@{2}" they are at 6 and 8, so one
        // character from 7 is read.
        std::optional<std::int64_t> index = parseInteger(selector.substr(open + 1, close - open - 1));
        if (!index) continue;

        std::string_view hash = pieces[1];
        if (!isValidSHA(hash)) continue;

        // The message is what follows the branch part: "On main: try it" gives "try it". A subject
        // that does not split in two keeps its stash, with an empty message.
        auto subject = splitDroppingEmpty(pieces[3], ':', 1);
        std::string message = subject.size() == 2 ? std::string(trimSpacesAndTabs(subject[1])) : std::string();

        stashes.emplace_back(std::string(hash), *index, std::move(message), parseDate(pieces[2]));
    }
    return stashes;
}

}  // namespace kelvane
