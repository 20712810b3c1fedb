#include <kelvane/RefReader/RefListingParser.h>

#include <kelvane/Extensions/SpaceOrBelow.h>
#include <kelvane/Extensions/StringExtensions.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace kelvane {

namespace {

// \n, \v, \f and \r.
bool isLineBreak(char c) { return static_cast<unsigned char>(c - '\n') <= '\r' - '\n'; }
bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The first line break at or after `from`, or the size. Sixteen bytes at a
// time where SSE2 is there; else eight: each byte of 10 to 13 sets its top
// bit in `found`, exactly.
std::size_t nextRefLineBreak(std::string_view text, std::size_t from) {
    const char* const data = text.data();
    std::size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // c - 10 at most 3, unsigned.
        const __m128i shifted = _mm_sub_epi8(c, _mm_set1_epi8('\n'));
        const __m128i isBreak = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8('\r' - '\n')), shifted);
        if (const int found = _mm_movemask_epi8(isBreak)) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t low = ones * 0x7F;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            const std::uint64_t low7 = word & low;
            const std::uint64_t found = (ones * (127 + 14) - low7) & ~word & (low7 + ones * (127 - 9)) & (ones * 0x80);
            if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
        }
    }
    for (; i < text.size(); ++i) {
        if (isLineBreak(data[i])) return i;
    }
    return text.size();
}

#if defined(__SSE2__)
// Splits the line at `start` when it reads "<id> <name>" with the id at its
// very start: the bytes at most a space among its first 64 are classed at
// once, the first of them ends the id, and the first line break after it
// the name. Splits only lines the general reading would, as it would; false
// (nothing taken) for any other line.
bool splitUsualLine(std::string_view text, std::size_t& start, auto& line) {
    const char* const bytes = text.data() + start;
    const std::uint64_t low = spaceOrBelow(bytes);
    if (low == 0) return false;
    const auto idLength = static_cast<std::size_t>(std::countr_zero(low));
    if (idLength == 0 || idLength >= 63 || bytes[idLength] != ' ') return false;
    std::size_t end = text.size();
    bool found = false;
    // The name's bytes at most a space in the block: a line break among them ends it.
    for (std::uint64_t candidates = low >> (idLength + 1); candidates != 0; candidates &= candidates - 1) {
        const std::size_t at = idLength + 1 + static_cast<std::size_t>(std::countr_zero(candidates));
        if (isLineBreak(bytes[at])) {
            end = start + at;
            found = true;
            break;
        }
    }
    if (!found) end = nextRefLineBreak(text, start + 64);
    if (end == start + idLength + 1) return false;
    line.id = text.substr(start, idLength);
    line.name = text.substr(start + idLength + 1, end - start - idLength - 1);
    start = end + 1;
    return true;
}
#endif

}  // namespace

void RefListingParser::feed(std::string_view text) {
    if (!pending_.empty()) {
        // Only what makes the held line final is joined to it: through the
        // first character after a line break of `text` that ends no listing.
        // The rest is parsed where it lies, not copied.
        const std::size_t lineBreak = nextRefLineBreak(text, 0);
        std::size_t join = lineBreak;
        while (join < text.size() &&
               (static_cast<unsigned char>(text[join]) >= 0x80 || isAsciiWhiteSpace(text[join]))) {
            ++join;
        }
        if (join >= text.size()) {
            pending_.append(text);
            return;
        }
        const std::size_t held = pending_.size();
        pending_.append(text.substr(0, join + 1));
        const std::size_t used = consume(pending_);
        if (used < held) {
            pending_.erase(0, used);
            pending_.append(text.substr(join + 1));
            pending_.erase(0, consume(pending_));
            return;
        }
        text.remove_prefix(used - held);
        pending_.clear();
    }
    const std::size_t used = consume(text);
    pending_.assign(text.substr(used));
}

void RefListingParser::filled(std::size_t count) {
    refs_.listingFilled(count);
    listingParsed_ += consume(refs_.listing().substr(listingParsed_));
}

bool RefListingParser::keep(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping) {
    if (!refs_.keepListing(bytes, mapping)) return false;
    listingParsed_ += consume(refs_.listing().substr(listingParsed_));
    return true;
}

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
    std::size_t lineEnd = anchor - 1;
    while (lineEnd > 0 && !isLineBreak(text[lineEnd - 1])) --lineEnd;
    if (lineEnd == 0) return 0;
    std::size_t begin = 0;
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
    std::string_view rest = pending_.empty() ? refs_.listing().substr(listingParsed_) : std::string_view(pending_);
    const std::string_view trimmedRest = trimmedView(rest);
    if (!started_) {
        rest = trimmedRest;
    } else {
        rest = rest.substr(0, trimmedRest.empty() ? 0 : trimmedRest.data() - rest.data() + trimmedRest.size());
    }
    parseLines(rest);
    pending_.clear();
    if (tagOrder_ != TagOrder::unordered) {
        placePendingTag();
        return std::move(refs_);
    }

    std::unordered_map<std::string_view, std::string_view> peeledTargets;
    const std::string_view peeledText = peeledText_;
    for (const Peeled& peeled : peeled_) {
        peeledTargets[peeledText.substr(peeled.nameOffset, peeled.nameLength)] =
            peeledText.substr(peeled.nameOffset + peeled.nameLength, peeled.idLength);
    }
    std::vector<std::uint32_t> order(tags_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    auto nameOf = [&](std::uint32_t i) -> const std::string& { return tags_[i].name; };
    const auto byName = [&](std::uint32_t a, std::uint32_t b) { return nameOf(a) < nameOf(b); };
    // git lists them by name already; checking that is a fraction of a sort,
    // which comes after git has ended.
    if (!std::is_sorted(order.begin(), order.end(), byName)) std::stable_sort(order.begin(), order.end(), byName);
    // A name listed twice keeps its last id.
    std::vector<std::uint32_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && nameOf(order[i + 1]) == nameOf(order[i])) continue;
        GitRef& ref = tags_[order[i]];
        // Annotated tags sit at the commit they peel to, not at the tag object.
        if (auto peeled = peeledTargets.find(ref.name); peeled != peeledTargets.end()) ref.hash.assign(peeled->second);
        kept.push_back(order[i]);
    }

    for (std::uint32_t i : kept) refs_.append(tags_[i]);
    return std::move(refs_);
}

void RefListingParser::parseLines(std::string_view text) {
    std::size_t start = 0;
    // Splits the next line that has an id and a name; false at the end.
    auto next = [&](RefLine& line) {
        while (start <= text.size()) {
#if defined(__SSE2__)
            if (text.size() - start >= 64 && splitUsualLine(text, start, line)) {
                line.hash = RefsByCommit::commitHash(line.id);
                refs_.prefetch(line.hash);
                return true;
            }
#endif
            const std::size_t end = nextRefLineBreak(text, start);
            const std::string_view whole = text.substr(start, end - start);
            start = end + 1;
            // "<id> <name>": the id is the first word, the name all after the space that ends it.
            const std::size_t idStart = whole.find_first_not_of(' ');
            if (idStart == std::string_view::npos) continue;
            const std::size_t space = whole.find(' ', idStart);
            if (space == std::string_view::npos || space + 1 >= whole.size()) continue;
            line.id = whole.substr(idStart, space - idStart);
            line.name = whole.substr(space + 1);
            line.hash = RefsByCommit::commitHash(line.id);
            refs_.prefetch(line.hash);
            return true;
        }
        return false;
    };
    // One line ahead, so that its slot is on its way while this one is taken.
    RefLine current;
    RefLine following;
    bool more = next(current);
    while (more) {
        more = next(following);
        take(current);
        current = following;
    }
}

void RefListingParser::take(const RefLine& line) {
    static constexpr std::string_view heads = "refs/heads/";
    static constexpr std::string_view remotes = "refs/remotes/";
    static constexpr std::string_view tags = "refs/tags/";
    static constexpr std::string_view peeledSuffix = "^{}";
    const std::string_view id = line.id;
    const std::string_view name = line.name;
    if (name.starts_with(heads)) {
        if (tagOrder_ == TagOrder::inOrder) leaveTagOrder();
        refs_.appendAt(id, line.hash, name.substr(heads.size()), RefType::localBranch);
    } else if (name.starts_with(remotes)) {
        const std::string_view rest = name.substr(remotes.size());
        if (endsWith(rest, "/HEAD")) return;
        if (tagOrder_ == TagOrder::inOrder) leaveTagOrder();
        refs_.appendAt(id, line.hash, rest, RefType::remoteBranch);
    } else if (name.starts_with(tags)) {
        std::string_view rest = name.substr(tags.size());
        if (endsWith(rest, peeledSuffix)) {
            rest.remove_suffix(peeledSuffix.size());
            // Kept in order as well: a later copy of the tag out of order peels by it.
            notePeeled(rest, id);
            if (tagOrder_ == TagOrder::inOrder && hasPendingTag_ && heldText(pendingTagName_) == rest) {
                hold(pendingTagId_, id);
                pendingTagHash_ = line.hash;
            } else if (tagOrder_ != TagOrder::unordered) {
                leaveTagOrder();
            }
            return;
        }
        if (tagOrder_ == TagOrder::noneYet) {
            tagOrder_ = TagOrder::inOrder;
            firstTagEntry_ = refs_.size();
        }
        if (tagOrder_ == TagOrder::inOrder && (!hasPendingTag_ || heldText(pendingTagName_) < rest)) {
            placePendingTag();
            hold(pendingTagName_, rest);
            hold(pendingTagId_, id);
            pendingTagHash_ = line.hash;
            hasPendingTag_ = true;
            return;
        }
        if (tagOrder_ == TagOrder::inOrder) leaveTagOrder();
        holdTag(GitRef(std::string(rest), std::string(id), RefType::tag));
    }
}

void RefListingParser::placePendingTag() {
    if (!hasPendingTag_) return;
    hasPendingTag_ = false;
    refs_.appendAt(heldText(pendingTagId_), pendingTagHash_, heldText(pendingTagName_), RefType::tag);
}

void RefListingParser::hold(HeldText& held, std::string_view text) {
    const std::string_view listing = refs_.listing();
    const auto start = reinterpret_cast<std::uintptr_t>(listing.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    if (!listing.empty() && at >= start && at - start <= listing.size() && text.size() <= listing.size() - (at - start)) {
        held.at = at - start;
        held.length = text.size();
    } else {
        held.at = std::string_view::npos;
        held.copy.assign(text);
    }
}

std::string_view RefListingParser::heldText(const HeldText& held) const {
    if (held.at == std::string_view::npos) return held.copy;
    return refs_.listing().substr(held.at, held.length);
}

void RefListingParser::leaveTagOrder() {
    if (tagOrder_ == TagOrder::inOrder) {
        // Each placed tag points where its peeled line (noted too) said.
        std::vector<GitRef> placed;
        refs_.takeTags(firstTagEntry_, placed);
        for (GitRef& ref : placed) holdTag(std::move(ref));
        if (hasPendingTag_) {
            hasPendingTag_ = false;
            holdTag(GitRef(std::string(heldText(pendingTagName_)), std::string(heldText(pendingTagId_)), RefType::tag));
        }
    }
    tagOrder_ = TagOrder::unordered;
}

void RefListingParser::holdTag(GitRef ref) {
    tags_.push_back(std::move(ref));
}

void RefListingParser::notePeeled(std::string_view name, std::string_view id) {
    const std::size_t nameOffset = peeledText_.size();
    peeledText_.append(name);
    peeledText_.append(id);
    peeled_.push_back(Peeled{nameOffset, name.size(), id.size()});
}

}  // namespace kelvane
