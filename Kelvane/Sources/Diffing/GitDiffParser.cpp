#include "Diffing/GitDiffParser.h"

#include "Diffing/MyersDiff.h"
#include "Diffing/WordTokenizer.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>

namespace kelvane {

namespace {

using LineType = DiffLine::LineType;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isFileHeader(std::string_view line) {
    return startsWith(line, "diff --git") || startsWith(line, "index ") || startsWith(line, "--- ") ||
           startsWith(line, "+++ ") || startsWith(line, "Binary files");
}

// Maps tokens to small integers so that canonically equivalent tokens (the
// same text in NFC and NFD, say) get the same number. Reused across pairs of
// one parse; a generation counter empties it without touching every slot.
class TokenInterner {
public:
    TokenInterner() {
        UErrorCode status = U_ZERO_ERROR;
        nfc_ = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) nfc_ = nullptr;
        slots_.resize(64);
    }

    void reset() {
        ++generation_;
        count_ = 0;
        normalized_.clear();
    }

    std::uint32_t intern(std::string_view token) {
        std::string_view key = canonical(token);
        if ((count_ + 1) * 2 > slots_.size()) grow();
        std::size_t mask = slots_.size() - 1;
        std::size_t hash = std::hash<std::string_view>{}(key);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.generation != generation_) {
                slot = {generation_, hash, key, count_};
                return count_++;
            }
            if (slot.hash == hash && slot.key == key) return slot.id;
        }
    }

    std::uint32_t size() const { return count_; }

private:
    struct Slot {
        std::uint64_t generation = 0;
        std::size_t hash = 0;
        std::string_view key;
        std::uint32_t id = 0;
    };

    std::string_view canonical(std::string_view token) {
        bool ascii = std::all_of(token.begin(), token.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii || !nfc_) return token;
        UErrorCode status = U_ZERO_ERROR;
        icu::StringPiece piece(token.data(), static_cast<int32_t>(token.size()));
        if (nfc_->isNormalizedUTF8(piece, status) || U_FAILURE(status)) return token;
        std::string& out = normalized_.emplace_back();
        icu::StringByteSink<std::string> sink(&out);
        status = U_ZERO_ERROR;
        nfc_->normalizeUTF8(0, piece, sink, nullptr, status);
        if (U_FAILURE(status)) {
            normalized_.pop_back();
            return token;
        }
        return out;
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.generation != generation_) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].generation == generation_) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    const icu::Normalizer2* nfc_ = nullptr;
    std::vector<Slot> slots_;
    std::uint64_t generation_ = 1;
    std::uint32_t count_ = 0;
    std::deque<std::string> normalized_;  // deque: keys point into its strings
};

// Scratch state for the word comparison of one parse call.
class WordDiffer {
public:
    // `parseBudget` bounds the search steps of all pairs together: each pair
    // also has a bound of its own, but a huge hunk of lines drawn from a small
    // vocabulary would otherwise spend that bound on every one of its pairs.
    explicit WordDiffer(std::size_t parseBudget = std::numeric_limits<std::size_t>::max())
        : parseBudget_(parseBudget) {}

    // Steps for a diff of `bytes`: more than ordinary diffs use (rarely above
    // two per byte), so their highlights stay exact.
    static std::size_t budgetForDiff(std::size_t bytes) { return 4 * bytes + 1'000'000; }

    std::pair<std::vector<Segment>, std::vector<Segment>> compare(std::string_view oldText, std::string_view newText) {
        std::size_t oldLead = tokenizer_.split(oldText, oldTokens_);
        std::size_t newLead = tokenizer_.split(newText, newTokens_);

        interner_.reset();
        oldIds_.clear();
        newIds_.clear();
        for (auto token : oldTokens_) oldIds_.push_back(interner_.intern(token));
        for (auto token : newTokens_) newIds_.push_back(interner_.intern(token));

        // Tokens found on one side only can never be matched; leaving them out
        // keeps the edit script shortest and makes unrelated lines cheap.
        presence_.assign(interner_.size(), 0);
        for (auto id : oldIds_) presence_[id] |= 1;
        for (auto id : newIds_) presence_[id] |= 2;
        auto keep = [&](std::uint32_t id) { return presence_[id] == 3; };
        std::vector<char> oldChanged(oldIds_.size(), 1), newChanged(newIds_.size(), 1);
        filter(oldIds_, keep, oldKept_, oldPositions_);
        filter(newIds_, keep, newKept_, newPositions_);
        const std::size_t budget = std::min(256 * (oldKept_.size() + newKept_.size()) + 1'000'000, parseBudget_);
        MyersDiff::Result result = MyersDiff::compare(oldKept_, newKept_, budget);
        parseBudget_ -= result.work;
        for (std::size_t i = 0; i < oldKept_.size(); ++i) oldChanged[oldPositions_[i]] = result.removed[i];
        for (std::size_t i = 0; i < newKept_.size(); ++i) newChanged[newPositions_[i]] = result.inserted[i];

        return {segments(oldText.substr(0, oldLead), oldTokens_, oldChanged),
                segments(newText.substr(0, newLead), newTokens_, newChanged)};
    }

    std::vector<std::string> tokenize(std::string_view text) {
        std::vector<std::string> result;
        for (auto token : tokenizer_.tokenize(text)) result.emplace_back(token);
        return result;
    }

private:
    template <typename Keep>
    static void filter(const std::vector<std::uint32_t>& ids, Keep keep, std::vector<std::uint32_t>& kept,
                       std::vector<std::size_t>& positions) {
        kept.clear();
        positions.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (!keep(ids[i])) continue;
            kept.push_back(ids[i]);
            positions.push_back(i);
        }
    }

    static std::vector<Segment> segments(std::string_view lead, const std::vector<std::string_view>& tokens,
                                         const std::vector<char>& changed) {
        std::vector<Segment> result;
        result.reserve(tokens.size() + 1);
        int id = 0;
        if (!lead.empty()) result.push_back({id++, std::string(lead), false});
        for (std::size_t i = 0; i < tokens.size(); ++i) result.push_back({id++, std::string(tokens[i]), changed[i] != 0});
        return result;
    }

    WordTokenizer tokenizer_;
    TokenInterner interner_;
    std::vector<std::string_view> oldTokens_, newTokens_;
    std::vector<std::uint32_t> oldIds_, newIds_, oldKept_, newKept_;
    std::vector<std::size_t> oldPositions_, newPositions_;
    std::vector<unsigned char> presence_;
    std::size_t parseBudget_;
};

// A line's text; lines fresh from the parse have one segment, read in place.
std::string_view textOf(const DiffLine& line, std::string& storage) {
    if (line.segments.size() == 1) return line.segments.front().text;
    storage = line.text();
    return storage;
}

DiffHunk enhance(DiffHunk hunk, WordDiffer& differ) {
    // Rewritten in place: the result never has more lines than the input.
    std::vector<DiffLine>& lines = hunk.lines;
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].type == LineType::removed && i + 1 < lines.size() && lines[i + 1].type == LineType::added) {
            std::string oldJoined, newJoined;
            std::string_view oldText = textOf(lines[i], oldJoined);
            std::string_view newText = textOf(lines[i + 1], newJoined);
            // Only byte-identical texts merge: canonically equivalent but
            // different bytes are a real change that staging must carry.
            if (oldText == newText && !hunk.hasNoNewlineAtEnd) {
                if (out != i) lines[out] = std::move(lines[i]);
                lines[out++].type = LineType::unchanged;
            } else {
                auto [oldSegments, newSegments] = differ.compare(oldText, newText);
                const int oldId = lines[i].id;
                const int newId = lines[i + 1].id;
                lines[out] = DiffLine{oldId, LineType::removed, std::move(oldSegments)};
                lines[out + 1] = DiffLine{newId, LineType::added, std::move(newSegments)};
                out += 2;
            }
            i += 2;
        } else {
            if (out != i) lines[out] = std::move(lines[i]);
            ++out;
            i += 1;
        }
    }
    lines.resize(out);
    return hunk;
}

// Reads the counts of "@@ -a[,b] +c[,d] @@"; an omitted count is 1.
struct HunkCounts {
    std::uint64_t oldCount, newCount;
};

std::optional<std::uint64_t> readNumber(std::string_view& text) {
    std::size_t i = 0;
    std::uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    if (i == 0) return std::nullopt;
    text.remove_prefix(i);
    return value;
}

std::optional<std::uint64_t> readRange(std::string_view& text) {
    if (!readNumber(text)) return std::nullopt;
    if (!text.empty() && text.front() == ',') {
        text.remove_prefix(1);
        return readNumber(text);
    }
    return 1;
}

std::optional<HunkCounts> readHunkCounts(std::string_view line) {
    if (!startsWith(line, "@@ -")) return std::nullopt;
    line.remove_prefix(4);
    auto oldCount = readRange(line);
    if (!oldCount || !startsWith(line, " +")) return std::nullopt;
    line.remove_prefix(2);
    auto newCount = readRange(line);
    if (!newCount || !startsWith(line, " @@")) return std::nullopt;
    return HunkCounts{*oldCount, *newCount};
}

class HunkBuilder {
public:
    explicit HunkBuilder(std::vector<DiffHunk>& out) : out_(out) {}

    void line(std::string_view line) {
        if (startsWith(line, "@@ ")) {
            openHunk(line);
            return;
        }
        if (open_ && counted_ && !bodyDone_) {
            countedBodyLine(line);
            return;
        }
        if (isFileHeader(line)) return;
        if (startsWith(line, noNewLineMarker)) {
            if (open_) marker();
            return;
        }
        if (open_ && !counted_ && !line.empty()) bodyLine(line);
    }

    void finish() { closeHunk(); }

private:
    void openHunk(std::string_view line) {
        closeHunk();
        open_ = true;
        hunk_ = DiffHunk{};
        hunk_.header = GitDiffParser::stripContextHint(line);
        lastType_.reset();
        counter_ = 0;
        auto counts = readHunkCounts(line);
        counted_ = counts.has_value();
        // The body has at most old + new lines; no more than the text can hold.
        if (counts) hunk_.lines.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(counts->oldCount + counts->newCount, 1u << 16)));
        oldLeft_ = counts ? counts->oldCount : 0;
        newLeft_ = counts ? counts->newCount : 0;
        bodyDone_ = counted_ && oldLeft_ == 0 && newLeft_ == 0;
    }

    void closeHunk() {
        if (!open_) return;
        hunk_.id = static_cast<int>(out_.size());
        out_.push_back(std::move(hunk_));
        open_ = false;
    }

    // Inside the body a header announced: the counts say what may follow. A
    // line that does not fit them ends the body and is read again as outside.
    void countedBodyLine(std::string_view line) {
        if (startsWith(line, noNewLineMarker)) {
            marker();
            return;
        }
        bool fits = false;
        if (line.empty()) {
            // git prints an empty context line bare under diff.suppressBlankEmpty.
            if (oldLeft_ > 0 && newLeft_ > 0) {
                addLine(LineType::unchanged, {});
                fits = true;
            }
        } else {
            switch (line.front()) {
                case ' ': fits = oldLeft_ > 0 && newLeft_ > 0; break;
                case '-': fits = oldLeft_ > 0; break;
                case '+': fits = newLeft_ > 0; break;
                default:
                    // Stray text inside a body is skipped, unless it starts the next file.
                    if (!startsWith(line, "diff ")) return;
                    break;
            }
            if (fits) bodyLine(line);
        }
        if (!fits) {
            bodyDone_ = true;
            this->line(line);
        } else if (oldLeft_ == 0 && newLeft_ == 0) {
            bodyDone_ = true;
        }
    }

    void bodyLine(std::string_view line) {
        switch (line.front()) {
            case '+': addLine(LineType::added, line.substr(1)); break;
            case '-': addLine(LineType::removed, line.substr(1)); break;
            case ' ': addLine(LineType::unchanged, line.substr(1)); break;
            default: break;
        }
    }

    void addLine(LineType type, std::string_view text) {
        if (type != LineType::added && oldLeft_ > 0) --oldLeft_;
        if (type != LineType::removed && newLeft_ > 0) --newLeft_;
        // Built in place: a braced list would copy the text once more.
        DiffLine& added = hunk_.lines.emplace_back();
        added.id = counter_++;
        added.type = type;
        added.segments.reserve(1);
        added.segments.push_back(Segment{0, std::string(text), false});
        lastType_ = type;
    }

    void marker() {
        using Side = DiffHunk::NoNewlineSide;
        Side side = Side::both;
        if (lastType_ == LineType::added) side = Side::new_;
        if (lastType_ == LineType::removed) side = Side::old;
        hunk_.noNewlineSide = hunk_.hasNoNewlineAtEnd ? Side::both : side;
        hunk_.hasNoNewlineAtEnd = true;
    }

    std::vector<DiffHunk>& out_;
    bool open_ = false;
    DiffHunk hunk_;
    std::optional<LineType> lastType_;
    int counter_ = 0;
    bool counted_ = false;
    bool bodyDone_ = false;
    std::uint64_t oldLeft_ = 0;
    std::uint64_t newLeft_ = 0;
};

}  // namespace

std::vector<DiffHunk> GitDiffParser::parse(std::string_view diff) const {
    const std::size_t diffBytes = diff.size();
    std::vector<DiffHunk> hunks;
    HunkBuilder builder(hunks);
    while (!diff.empty()) {
        auto cut = diff.find('\n');
        builder.line(diff.substr(0, cut));
        if (cut == std::string_view::npos) break;
        diff.remove_prefix(cut + 1);
    }
    builder.finish();

    WordDiffer differ(WordDiffer::budgetForDiff(diffBytes));
    for (auto& hunk : hunks) hunk = enhance(std::move(hunk), differ);
    return hunks;
}

std::string GitDiffParser::stripContextHint(std::string_view headerLine) {
    auto first = headerLine.find("@@");
    if (first != std::string_view::npos) {
        auto second = headerLine.find("@@", first + 2);
        if (second != std::string_view::npos) return std::string(headerLine.substr(first, second + 2 - first)) + " ";
    }
    return std::string(headerLine);
}

DiffHunk GitDiffParser::enhanceWithWordDiff(DiffHunk hunk) {
    WordDiffer differ;
    return enhance(std::move(hunk), differ);
}

std::pair<std::vector<Segment>, std::vector<Segment>> GitDiffParser::wordDiff(std::string_view oldText,
                                                                             std::string_view newText) {
    WordDiffer differ;
    return differ.compare(oldText, newText);
}

std::vector<std::string> GitDiffParser::tokenize(std::string_view text) {
    WordDiffer differ;
    return differ.tokenize(text);
}

}  // namespace kelvane
