/*
 * Turns a listing of "<id> <name>" lines, handed over in pieces of any size, into RefsByCommit.
 * feed passes text to consume, which parses the lines known to be complete and leaves the rest in
 * pending_. Branches go into refs_ at once, while tags wait in tags_ because the line with their
 * peeled id is separate. finish parses what is left, joins tags with their peeled ids and moves
 * the result out, so it is called once, after the last feed.
 */
#include "RefReader/RefListingParser.h"

#include "Extensions/StringExtensions.h"

#include <algorithm>
#include <unordered_map>

namespace kelvane {

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void RefListingParser::feed(std::string_view text) {
    // With nothing left over, the caller's text is parsed in place and only its unfinished tail is
    // copied.
    if (pending_.empty()) {
        const std::size_t used = consume(text);
        pending_.assign(text.substr(used));
    } else {
        pending_.append(text);
        pending_.erase(0, consume(pending_));
    }
}

// Parses the complete lines of `text` and returns how many bytes are done with; the caller must
// keep the others and offer them again with more text behind them.
std::size_t RefListingParser::consume(std::string_view text) {
    // The whole output is trimmed before it is split, so a line is final only
    // once something other than white space follows it. An ASCII character
    // is looked for: the end of the text may hold part of a character.
    std::size_t anchor = text.size();
    while (anchor > 0) {
        const char c = text[anchor - 1];
        if (static_cast<unsigned char>(c) < 0x80 && !isAsciiWhiteSpace(c)) break;
        --anchor;
    }
    if (anchor == 0) return 0;
    // Backs up to the start of the line holding the last visible character. For "a1
    // refs/heads/x\nb2 refs/he" that is 16: the first line is parsed and "b2 refs/he" waits.
    std::size_t lineEnd = anchor - 1;
    while (lineEnd > 0 && !isLineBreak(text[lineEnd - 1])) --lineEnd;
    if (lineEnd == 0) return 0;
    std::size_t begin = 0;
    // White space is trimmed from the front only once, at the start of the whole output. If
    // nothing but that precedes the last line, it is dropped and no line is parsed yet.
    if (!started_) {
        begin = static_cast<std::size_t>(trimmedView(text).data() - text.data());
        started_ = true;
        if (begin >= lineEnd) return begin;
    }
    const std::string_view lines = text.substr(begin, lineEnd - begin);
    parseLines(lines);
    return lineEnd;
}

RefsByCommit RefListingParser::finish() {
    std::string_view rest = pending_;
    const std::string_view trimmedRest = trimmedView(rest);
    if (!started_) {
        rest = trimmedRest;
    } else {
        // Mid-output only the end is trimmed, because white space at the front belongs to the
        // listing and not to its edge.
        rest = rest.substr(0, trimmedRest.empty() ? 0 : trimmedRest.data() - rest.data() + trimmedRest.size());
    }
    parseLines(rest);
    pending_.clear();

    // The keys and values are views into peeledText_, so the map is built only after the last
    // parseLines call, which could still append to that string and move it.
    std::unordered_map<std::string_view, std::string_view> peeledTargets;
    const std::string_view peeledText = peeledText_;
    for (const Peeled& peeled : peeled_) {
        peeledTargets[peeledText.substr(peeled.nameOffset, peeled.nameLength)] =
            peeledText.substr(peeled.nameOffset + peeled.nameLength, peeled.idLength);
    }
    // Positions are sorted instead of the tags themselves, which stay in place until they are
    // moved out below.
    std::vector<std::uint32_t> order(tags_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    auto nameOf = [&](std::uint32_t i) -> const std::string& { return tags_[i].refs.front().name; };
    const auto byName = [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); };
    // git lists them by name already; checking that is a fraction of a sort,
    // which comes after git has ended.
    if (!std::is_sorted(order.begin(), order.end(), byName)) std::stable_sort(order.begin(), order.end(), byName);
    // A name listed twice keeps its last id.
    std::vector<std::uint32_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Equal names are neighbours now and still in listing order, so skipping all but the last
        // of a run keeps the latest.
        if (i + 1 < order.size() && nameOf(order[i + 1]) == nameOf(order[i])) continue;
        Tag& tag = tags_[order[i]];
        GitRef& ref = tag.refs.front();
        // Annotated tags sit at the commit they peel to, not at the tag object.
        if (auto peeled = peeledTargets.find(ref.name); peeled != peeledTargets.end()) {
            tag.commit.assign(peeled->second);
            ref.hash.assign(peeled->second);
        }
        kept.push_back(order[i]);
    }

    // Tags are appended after all branches, in order of name.
    for (std::uint32_t i : kept) refs_.appendOwned(std::move(tags_[i].commit), std::move(tags_[i].refs));
    return std::move(refs_);
}

// Splits text into lines and files each ref under its short name, so "refs/heads/main" becomes
// "main". Names outside the three prefixes are ignored.
void RefListingParser::parseLines(std::string_view text) {
    static constexpr std::string_view heads = "refs/heads/";
    static constexpr std::string_view remotes = "refs/remotes/";
    static constexpr std::string_view tags = "refs/tags/";
    static constexpr std::string_view peeledSuffix = "^{}";
    std::size_t start = 0;
    // An empty line is harmless: "\r\n" counts as two breaks, and the empty line between them is
    // skipped for having no id.
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // "<id> <name>": the id is the first word, the name all after the space that ends it.
        const std::size_t idStart = line.find_first_not_of(' ');
        if (idStart == std::string_view::npos) continue;
        const std::size_t space = line.find(' ', idStart);
        if (space == std::string_view::npos || space + 1 >= line.size()) continue;
        const std::string_view id = line.substr(idStart, space - idStart);
        const std::string_view name = line.substr(space + 1);
        if (name.starts_with(heads)) {
            refs_.append(id, GitRef(std::string(name.substr(heads.size())), std::string(id), RefType::localBranch));
        } else if (name.starts_with(remotes)) {
            std::string_view rest = name.substr(remotes.size());
            // Leaves out names such as origin/HEAD, which git keeps as a pointer to the remote's
            // default branch.
            if (endsWith(rest, "/HEAD")) continue;
            refs_.append(id, GitRef(std::string(rest), std::string(id), RefType::remoteBranch));
        } else if (name.starts_with(tags)) {
            std::string_view rest = name.substr(tags.size());
            if (endsWith(rest, peeledSuffix)) {
                rest.remove_suffix(peeledSuffix.size());
                // Name and id are stored back to back in one string and found by offset, since a
                // view would dangle once an append reallocates. "v1" with a 40-digit id gives
                // offset 0 and lengths 2 and 40, and the next name starts at 42.
                const std::size_t nameOffset = peeledText_.size();
                peeledText_.append(rest);
                peeledText_.append(id);
                peeled_.push_back(Peeled{nameOffset, rest.size(), id.size()});
            } else {
                Tag& tag = tags_.emplace_back();
                // Holds for a lightweight tag; for an annotated one finish replaces both the
                // commit and the ref's hash with the peeled id.
                tag.commit = id;
                tag.refs.emplace_back(std::string(rest), std::string(id), RefType::tag);
            }
        }
    }
}

}  // namespace kelvane
