#include "Diffing/GitDiffParser.h"

#include "Diffing/CodePointSet.h"
#include "Diffing/MyersDiff.h"
#include "Diffing/SegmentStorage.h"
#include "Diffing/WordTokenizer.h"
#include "Extensions/StringExtensions.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

namespace kelvane {

namespace {

using LineType = DiffLine::LineType;


bool isFileHeader(std::string_view line) {
    return line.starts_with("diff --git") || line.starts_with("index ") || line.starts_with("--- ") ||
           line.starts_with("+++ ") || line.starts_with("Binary files");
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
        std::size_t hash = hashOf(key);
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
        if (!nfc_ || inNormalForm(token)) return token;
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

    // A text of starters that NFC keeps as they are is in NFC: none of them
    // composes with the one before it, and there is no order of marks to fix.
    static bool keptAsIs(std::int32_t c) {
        return u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES && u_getCombiningClass(c) == 0;
    }

    // Tokens are short: a multiply-and-fold over eight bytes at a time hashes
    // them in a few steps, where a general string hash spent as long as the
    // rest of the interning. Ids follow first appearance, whatever the hash.
    static std::size_t hashOf(std::string_view key) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
        std::size_t left = key.size();
        std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ left;
        auto mix = [&hash](std::uint64_t word) {
            hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
            hash ^= hash >> 31;
        };
        for (; left >= 8; left -= 8, bytes += 8) mix(load(bytes, 8));
        if (left > 0) mix(load(bytes, left) | (std::uint64_t{1} << 63));
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }

    static std::uint64_t load(const unsigned char* bytes, std::size_t count) {
        std::uint64_t word = 0;
        if (count == 8) {
            std::memcpy(&word, bytes, 8);
            return word;
        }
        for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
        return word;
    }

    static bool inNormalForm(std::string_view token) {
        static CodePointSet<keptAsIs> kept;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(token.data());
        const auto length = static_cast<std::int32_t>(token.size());
        // Most tokens are ASCII, which NFC keeps as it is.
        std::uint8_t any = 0;
        for (std::int32_t i = 0; i < length; ++i) any |= bytes[i];
        if (any < 0x80) return true;
        for (std::int32_t i = 0; i < length;) {
            if (bytes[i] < 0x80) {
                ++i;
                continue;
            }
            UChar32 c = 0;
            U8_NEXT(bytes, i, length, c);
            if (c < 0 || !kept.contains(c)) return false;
        }
        return true;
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
    void setBudget(std::size_t steps) { parseBudget_ = steps; }

    std::pair<std::vector<Segment>, std::vector<Segment>> compare(std::string_view oldText, std::string_view newText) {
        run(oldText, newText);
        return {segments(oldText.substr(0, oldLead_), oldTokens_, oldChanged_),
                segments(newText.substr(0, newLead_), newTokens_, newChanged_)};
    }

    // Where one side's segment ends went among a caller's slots; `cut` false
    // leaves the line one plain segment.
    struct LocalCut {
        bool cut = false;
        bool wide = false;
        std::uint32_t first = 0, count = 0;
    };

    // The same comparison, its segment ends encoded at the end of `slots`.
    std::pair<LocalCut, LocalCut> compareLocal(std::vector<std::uint16_t>& slots, std::string_view oldText,
                                               std::string_view newText) {
        run(oldText, newText);
        return {cutLocal(slots, oldText, oldLead_, oldTokens_, oldChanged_),
                cutLocal(slots, newText, newLead_, newTokens_, newChanged_)};
    }

    // The same comparison, its segments written into `storage` after the
    // two texts (which must be there already).
    std::pair<SegmentList, SegmentList> compareInto(SegmentStorage& storage, const SegmentList& oldLine,
                                                    const SegmentList& newLine) {
        slots_.clear();
        auto [oldCut, newCut] = compareLocal(slots_, oldLine.text(), newLine.text());
        const std::uint32_t base = storage.appendBounds(slots_);
        return {placed(oldLine, oldCut, base), placed(newLine, newCut, base)};
    }

    // `line` with the segments `cut` describes, its slots at `base` in the line's storage.
    static SegmentList placed(const SegmentList& line, const LocalCut& cut, std::uint32_t base) {
        if (!cut.cut) return line;
        return SegmentList::cut(line.storage(), line.textOffset(), static_cast<std::uint32_t>(line.text().size()),
                                cut.count ? base + cut.first : 0, cut.count, cut.wide);
    }
    // The same, in place: threads cutting lines of one storage side by side
    // would otherwise all count references on its one counter.
    static void place(SegmentList& line, const LocalCut& cut, std::uint32_t base) {
        if (cut.cut) line.recut(cut.count ? base + cut.first : 0, cut.count, cut.wide);
    }

    std::vector<std::string> tokenize(std::string_view text) {
        std::vector<std::string> result;
        for (auto token : tokenizer_.tokenize(text)) result.emplace_back(token);
        return result;
    }

private:
    void run(std::string_view oldText, std::string_view newText) {
        oldLead_ = tokenizer_.split(oldText, oldTokens_);
        newLead_ = tokenizer_.split(newText, newTokens_);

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
        oldChanged_.assign(oldIds_.size(), 1);
        newChanged_.assign(newIds_.size(), 1);
        filter(oldIds_, keep, oldKept_, oldPositions_);
        filter(newIds_, keep, newKept_, newPositions_);
        const std::size_t budget = std::min(256 * (oldKept_.size() + newKept_.size()) + 1'000'000, parseBudget_);
        MyersDiff::Result result = MyersDiff::compare(oldKept_, newKept_, budget);
        parseBudget_ -= result.work;
        for (std::size_t i = 0; i < oldKept_.size(); ++i) oldChanged_[oldPositions_[i]] = result.removed[i];
        for (std::size_t i = 0; i < newKept_.size(); ++i) newChanged_[newPositions_[i]] = result.inserted[i];
    }

    // The line's lead and tokens as segment ends appended to `slots`.
    static LocalCut cutLocal(std::vector<std::uint16_t>& slots, std::string_view text, std::size_t lead,
                             const std::vector<std::string_view>& tokens, const std::vector<char>& changed) {
        LocalCut result;
        if (text.size() > SegmentStorage::wideLimit) return result;
        result.cut = true;
        result.wide = text.size() > SegmentStorage::narrowLimit;
        result.first = static_cast<std::uint32_t>(slots.size());
        auto add = [&](std::size_t end, bool highlighted) {
            std::uint16_t encoded[2];
            const std::size_t n = SegmentStorage::encodeBound(static_cast<std::uint32_t>(end), highlighted, result.wide, encoded);
            slots.insert(slots.end(), encoded, encoded + n);
            ++result.count;
        };
        if (lead > 0) add(lead, false);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            add(static_cast<std::size_t>(tokens[i].data() + tokens[i].size() - text.data()), changed[i] != 0);
        }
        return result;
    }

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
    std::vector<char> oldChanged_, newChanged_;
    std::vector<std::uint16_t> slots_;
    std::size_t oldLead_ = 0, newLead_ = 0;
    std::size_t parseBudget_;
};

// A line whose text lies in `storage`, where its segment ends can go too.
DiffLine inStorage(DiffLine line, SegmentStorage& storage) {
    if (line.segments.storage() == &storage) return line;
    const std::string_view text = line.segments.text();
    const std::uint32_t offset = storage.appendText(text);
    line.segments = SegmentList::plain(&storage, offset, static_cast<std::uint32_t>(text.size()));
    return line;
}

// Calls `each` with every removed line and the added line right after it
// whose words `enhance` compares, in order.
template <typename Hunk, typename Each>
void forEachComparedPair(Hunk& hunk, Each each) {
    auto& lines = hunk.lines;
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].type == LineType::removed && i + 1 < lines.size() && lines[i + 1].type == LineType::added) {
            if (lines[i].segments.text() != lines[i + 1].segments.text() || hunk.hasNoNewlineAtEnd) {
                each(lines[i], lines[i + 1]);
            }
            i += 2;
        } else {
            i += 1;
        }
    }
}

// Each removed line with an identical added line after it becomes one
// unchanged line, unless the hunk ends without a newline. Only byte-identical
// texts merge: canonically equivalent but different bytes are a real change
// that staging must carry. Lines move only once one has merged.
void mergeIdenticalPairs(DiffHunk& hunk) {
    if (hunk.hasNoNewlineAtEnd) return;
    std::vector<DiffLine>& lines = hunk.lines;
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size();) {
        const bool pair = lines[i].type == LineType::removed && i + 1 < lines.size() && lines[i + 1].type == LineType::added;
        // Texts alike may still be other bytes where ill-formed UTF-8 was replaced.
        if (pair && lines[i].segments.text() == lines[i + 1].segments.text() &&
            hunk.bytesOf(lines[i]) == hunk.bytesOf(lines[i + 1])) {
            if (out != i) lines[out] = std::move(lines[i]);
            lines[out++].type = LineType::unchanged;
            i += 2;
            continue;
        }
        const std::size_t count = pair ? 2 : 1;
        for (std::size_t k = 0; k < count; ++k, ++out, ++i) {
            if (out != i) lines[out] = std::move(lines[i]);
        }
    }
    lines.resize(out);
}

// Gives every compared pair of `hunk` its segments, their texts and ends in
// `storage`, then merges the identical pairs.
DiffHunk enhance(DiffHunk hunk, WordDiffer& differ, SegmentStorage& storage) {
    forEachComparedPair(hunk, [&](DiffLine& oldLine, DiffLine& newLine) {
        oldLine = inStorage(std::move(oldLine), storage);
        newLine = inStorage(std::move(newLine), storage);
        std::tie(oldLine.segments, newLine.segments) = differ.compareInto(storage, oldLine.segments, newLine.segments);
    });
    mergeIdenticalPairs(hunk);
    return hunk;
}

// The word diffs of a big parse, worked out on several threads. Pairs are cut
// into batches of a fixed size, whatever the number of threads, so the result
// never depends on the machine; each batch has the step budget a parse of its
// size would have. A finished batch's segment ends join the storage as soon as
// those of every batch before it have, so few are held apart at a time.
class ParallelWordDiff {
public:
    // Below this many bytes of compared lines one thread is quicker.
    static constexpr std::size_t minimumBytes = 512 * 1024;
    static constexpr std::size_t batchBytes = 128 * 1024;

    // Gives every compared pair of `hunks` its segments, their ends in
    // `storage`; false, with nothing changed, when the pairs are too few or
    // do not all lie in `storage`.
    static bool run(std::vector<DiffHunk>& hunks, SegmentStorage& storage) {
        // Reserved whole and exact: a growing array would copy itself and,
        // on fresh memory, fault in every page of each copy.
        std::size_t pairCount = 0;
        for (auto& hunk : hunks) forEachComparedPair(hunk, [&](DiffLine&, DiffLine&) { ++pairCount; });
        std::vector<Pair> pairs;
        pairs.reserve(pairCount);
        std::size_t bytes = 0;
        bool inStorage = true;
        for (auto& hunk : hunks) {
            forEachComparedPair(hunk, [&](DiffLine& oldLine, DiffLine& newLine) {
                pairs.push_back({&oldLine});
                bytes += oldLine.segments.text().size() + newLine.segments.text().size();
                inStorage = inStorage && oldLine.segments.storage() == &storage && newLine.segments.storage() == &storage;
            });
        }
        // Each side takes at most two slots per byte and two for its lead.
        const bool fits = storage.boundSlots() + 2 * bytes + 4 * pairs.size() <= 0xffffffffu;
        if (bytes < minimumBytes || !inStorage || !fits) return false;

        std::vector<Batch> batches;
        for (std::size_t at = 0; at < pairs.size();) {
            Batch batch{at, at, 0, {}, false};
            while (batch.end < pairs.size() && batch.bytes < batchBytes) {
                batch.bytes += pairs[batch.end].oldLine()->text().size() + pairs[batch.end].newLine()->text().size();
                ++batch.end;
            }
            at = batch.end;
            batches.push_back(std::move(batch));
        }

        std::atomic<std::size_t> next{0};
        std::mutex joining;  // guards `joined`, the batches' `done` and the storage
        std::size_t joined = 0;
        std::exception_ptr failure;
        auto work = [&] {
            try {
                WordDiffer differ;
                for (std::size_t b = next++; b < batches.size(); b = next++) {
                    Batch& batch = batches[b];
                    differ.setBudget(WordDiffer::budgetForDiff(batch.bytes));
                    for (std::size_t i = batch.begin; i < batch.end; ++i) {
                        Pair& pair = pairs[i];
                        auto [oldCut, newCut] = differ.compareLocal(batch.slots, pair.oldLine()->text(), pair.newLine()->text());
                        WordDiffer::place(*pair.oldLine(), oldCut, 0);
                        WordDiffer::place(*pair.newLine(), newCut, 0);
                    }
                    const std::lock_guard lock(joining);
                    batch.done = true;
                    for (; joined < batches.size() && batches[joined].done; ++joined) {
                        Batch& ready = batches[joined];
                        const std::uint32_t base = storage.appendBounds(ready.slots);
                        for (std::size_t i = ready.begin; i < ready.end; ++i) {
                            pairs[i].oldLine()->moveBounds(base);
                            pairs[i].newLine()->moveBounds(base);
                        }
                        std::vector<std::uint16_t>().swap(ready.slots);
                    }
                }
            } catch (...) {
                const std::lock_guard lock(joining);
                if (!failure) failure = std::current_exception();
                next = batches.size();
            }
        };
        const std::size_t threads =
            std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), batches.size(), 8});
        std::vector<std::thread> helpers;
        try {
            for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to spare: the ones running, this one included, do it all.
        }
        work();
        for (auto& helper : helpers) helper.join();
        if (failure) std::rethrow_exception(failure);
        return true;
    }

private:
    // A removed line; the added line it is compared with comes right after it.
    struct Pair {
        DiffLine* removed;
        SegmentList* oldLine() const { return &removed->segments; }
        SegmentList* newLine() const { return &(removed + 1)->segments; }
    };
    struct Batch {
        std::size_t begin, end, bytes;
        std::vector<std::uint16_t> slots;
        bool done;
    };
};

// Reads the counts of "@@ -a[,b] +c[,d] @@"; an omitted count is 1.
struct HunkCounts {
    std::uint64_t oldCount, newCount;
};

std::optional<std::uint64_t> readUnsigned(std::string_view& text) {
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

std::optional<std::uint64_t> readRangeCount(std::string_view& text) {
    if (!readUnsigned(text)) return std::nullopt;
    if (!text.empty() && text.front() == ',') {
        text.remove_prefix(1);
        return readUnsigned(text);
    }
    return 1;
}

std::optional<HunkCounts> readHunkCounts(std::string_view line) {
    if (!line.starts_with("@@ -")) return std::nullopt;
    line.remove_prefix(4);
    auto oldCount = readRangeCount(line);
    if (!oldCount || !line.starts_with(" +")) return std::nullopt;
    line.remove_prefix(2);
    auto newCount = readRangeCount(line);
    if (!newCount || !line.starts_with(" @@")) return std::nullopt;
    return HunkCounts{*oldCount, *newCount};
}

// Holds a reference to a storage for the parse's own use.
class StorageHold {
public:
    explicit StorageHold(std::size_t textCapacity) : storage_(SegmentStorage::create(textCapacity)) {}
    ~StorageHold() { SegmentStorage::release(storage_); }
    StorageHold(const StorageHold&) = delete;
    StorageHold& operator=(const StorageHold&) = delete;

    SegmentStorage& get() { return *storage_; }
    // Room for `bytes` more text and `slots` more segment ends, in a new
    // storage when this one's 32-bit offsets would run out.
    SegmentStorage& withRoomFor(std::size_t bytes, std::size_t slots) {
        constexpr std::size_t limit = 0xffffffffu;
        if (storage_->textEnd() + bytes + SegmentStorage::chunkSlack > limit || storage_->boundSlots() + slots > limit) {
            SegmentStorage::release(storage_);
            storage_ = SegmentStorage::create(std::min(bytes, limit));
        }
        return *storage_;
    }

private:
    SegmentStorage* storage_;
};

class HunkBuilder {
public:
    // `lineCount` bounds the lines still to come, so that no hunk reserves
    // more lines than the text holds. Without it the lines of a hunk wait as
    // small records and become a line array of the right size when it
    // closes: a header may announce more lines than follow, and a growing
    // array would hold two copies at once.
    HunkBuilder(std::vector<DiffHunk>& out, StorageHold& storage, std::optional<std::size_t> lineCount)
        : out_(out), storage_(storage), linesLeft_(lineCount.value_or(0)), staging_(!lineCount) {}
    ~HunkBuilder() {
        for (const SegmentStorage* storage : heldStorages_) SegmentStorage::release(storage);
    }
    HunkBuilder(const HunkBuilder&) = delete;
    HunkBuilder& operator=(const HunkBuilder&) = delete;

    // `bytes`, when given, is the line as git printed it, `line` its text
    // with ill-formed UTF-8 replaced.
    void line(std::string_view line, std::string_view bytes = {}) {
        if (linesLeft_ > 0) --linesLeft_;
        bytes_ = bytes;
        lineInside(line);
        bytes_ = {};
    }

    void finish() { closeHunk(); }

private:
    void lineInside(std::string_view line) {
        if (line.starts_with("@@ ")) {
            openHunk(line);
            return;
        }
        if (open_ && counted_ && !bodyDone_) {
            countedBodyLine(line);
            return;
        }
        if (isFileHeader(line)) return;
        if (line.starts_with(noNewLineMarker)) {
            if (open_) marker();
            return;
        }
        if (open_ && !counted_ && !line.empty()) bodyLine(line);
    }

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
        if (counts && !staging_) {
            hunk_.lines.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(counts->oldCount + counts->newCount, linesLeft_)));
        }
        oldLeft_ = counts ? counts->oldCount : 0;
        newLeft_ = counts ? counts->newCount : 0;
        bodyDone_ = counted_ && oldLeft_ == 0 && newLeft_ == 0;
    }

    void closeHunk() {
        if (!open_) return;
        if (staging_) {
            hunk_.lines.reserve(waiting_.size());
            // A line's id is its place in the hunk.
            for (const Waiting& waiting : waiting_) {
                DiffLine& line = hunk_.lines.emplace_back();
                line.id = static_cast<int>(hunk_.lines.size() - 1);
                line.type = waiting.type;
                line.segments = SegmentList::plain(heldStorages_[waiting.storage], waiting.offset, waiting.length);
            }
            std::vector<Waiting>().swap(waiting_);
        }
        hunk_.id = static_cast<int>(out_.size());
        out_.push_back(std::move(hunk_));
        open_ = false;
    }

    // Inside the body a header announced: the counts say what may follow. A
    // line that does not fit them ends the body and is read again as outside.
    void countedBodyLine(std::string_view line) {
        if (line.starts_with(noNewLineMarker)) {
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
                    if (!line.starts_with("diff ")) return;
                    break;
            }
            if (fits) bodyLine(line);
        }
        if (!fits) {
            bodyDone_ = true;
            lineInside(line);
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
        // The marker is ASCII, so the bytes after it are the line's.
        if (!bytes_.empty()) hunk_.lineBytes.emplace_back(counter_, std::string(bytes_.substr(1)));
        SegmentStorage& storage = storage_.withRoomFor(text.size(), 0);
        const std::uint32_t offset = storage.appendText(text);
        if (staging_) {
            // Held here: a waiting line takes no reference of its own yet.
            if (heldStorages_.empty() || heldStorages_.back() != &storage) {
                SegmentStorage::retain(&storage);
                heldStorages_.push_back(&storage);
            }
            waiting_.push_back({offset, static_cast<std::uint32_t>(text.size()),
                                static_cast<std::uint16_t>(heldStorages_.size() - 1), type});
            ++counter_;
            lastType_ = type;
            return;
        }
        DiffLine& added = hunk_.lines.emplace_back();
        added.id = counter_++;
        added.type = type;
        added.segments = SegmentList::plain(&storage, offset, static_cast<std::uint32_t>(text.size()));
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
    StorageHold& storage_;
    std::string_view bytes_;
    std::size_t linesLeft_;
    const bool staging_;
    struct Waiting {
        std::uint32_t offset, length;
        std::uint16_t storage;  // in `heldStorages_`
        LineType type;
    };
    std::vector<Waiting> waiting_;
    std::vector<const SegmentStorage*> heldStorages_;
    bool open_ = false;
    DiffHunk hunk_;
    std::optional<LineType> lastType_;
    int counter_ = 0;
    bool counted_ = false;
    bool bodyDone_ = false;
    std::uint64_t oldLeft_ = 0;
    std::uint64_t newLeft_ = 0;
};

// The word highlights of freshly scanned hunks, whose texts came to `diffBytes`.
std::vector<DiffHunk> highlighted(std::vector<DiffHunk> hunks, StorageHold& storage, std::size_t diffBytes) {
    if (ParallelWordDiff::run(hunks, storage.get())) {
        // The pairs have their segments already; what is left is merging identical ones.
        for (auto& hunk : hunks) mergeIdenticalPairs(hunk);
        return hunks;
    }
    WordDiffer differ(WordDiffer::budgetForDiff(diffBytes));
    for (auto& hunk : hunks) {
        // Segment ends of a pair take at most a slot or two per byte.
        std::size_t bytes = 0;
        for (const auto& line : hunk.lines) bytes += line.segments.text().size();
        hunk = enhance(std::move(hunk), differ, storage.withRoomFor(0, 2 * bytes + 2 * hunk.lines.size()));
    }
    return hunks;
}

}  // namespace

std::vector<DiffHunk> GitDiffParser::parse(std::string_view diff) const {
    const std::size_t diffBytes = diff.size();
    std::vector<DiffHunk> hunks;
    // The line texts are at most the diff's bytes: one allocation holds them all.
    StorageHold storage(std::min<std::size_t>(diffBytes, 0xffffffffu));
    HunkBuilder builder(hunks, storage, countOf(diff, '\n') + 1);
    const bool wellFormed = isValidUTF8(diff);
    while (!diff.empty()) {
        auto cut = diff.find('\n');
        const std::string_view line = diff.substr(0, cut);
        if (wellFormed || isValidUTF8(line)) {
            builder.line(line);
        } else {
            builder.line(repairedUTF8(std::string(line)), line);
        }
        if (cut == std::string_view::npos) break;
        diff.remove_prefix(cut + 1);
    }
    builder.finish();
    return highlighted(std::move(hunks), storage, diffBytes);
}

struct GitDiffParser::Incremental::State {
    explicit State(LineObserver observer) : onLine(std::move(observer)) {}

    // One whole line, its bytes as git wrote them.
    void rawLine(std::string_view line) {
        if (isValidUTF8(line)) {
            take(line);
        } else {
            take(repairedUTF8(std::string(line)), line);
        }
    }

    void take(std::string_view line, std::string_view bytes = {}) {
        textBytes += line.size() + 1;
        if (onLine) onLine(line);
        builder.line(line, bytes);
    }

    LineObserver onLine;
    std::vector<DiffHunk> hunks;
    // The first chunk small, as most diffs are; later ones grow with the text.
    StorageHold storage{64 * 1024};
    HunkBuilder builder{hunks, storage, std::nullopt};
    std::string partial;  // the start of a line whose end has not come yet
    std::size_t rawBytes = 0;
    std::size_t textBytes = 0;  // the diff as the lines read, ill-formed bytes replaced
    bool finished = false;
};

GitDiffParser::Incremental::Incremental(LineObserver onLine) : state_(std::make_unique<State>(std::move(onLine))) {}

GitDiffParser::Incremental::~Incremental() = default;

void GitDiffParser::Incremental::add(std::string_view piece) {
    State& s = *state_;
    if (s.finished) throw std::logic_error("a finished diff takes no more text");
    s.rawBytes += piece.size();
    if (!s.partial.empty()) {
        const auto cut = piece.find('\n');
        if (cut == std::string_view::npos) {
            s.partial.append(piece);
            return;
        }
        s.partial.append(piece.substr(0, cut));
        s.rawLine(s.partial);
        s.partial.clear();
        piece.remove_prefix(cut + 1);
    }
    const auto last = piece.rfind('\n');
    if (last == std::string_view::npos) {
        s.partial.assign(piece);
        return;
    }
    // Whole lines checked at once: a line break never falls inside a
    // character, so text is well-formed exactly when each of its lines is.
    std::string_view lines = piece.substr(0, last + 1);
    const bool wellFormed = isValidUTF8(lines);
    while (!lines.empty()) {
        const auto cut = lines.find('\n');
        if (wellFormed) {
            s.take(lines.substr(0, cut));
        } else {
            s.rawLine(lines.substr(0, cut));
        }
        lines.remove_prefix(cut + 1);
    }
    s.partial.assign(piece.substr(last + 1));
}

std::size_t GitDiffParser::Incremental::bytes() const { return state_->rawBytes; }

std::vector<DiffHunk> GitDiffParser::Incremental::finish() {
    State& s = *state_;
    if (s.finished) throw std::logic_error("a diff is finished once");
    s.finished = true;
    // A last line without a line feed; its length counts as in the text.
    if (!s.partial.empty()) {
        s.rawLine(s.partial);
        --s.textBytes;
        s.partial.clear();
    }
    s.builder.finish();
    // Most diffs are small: their text need not keep a chunk sized for more.
    s.storage.get().trimLastChunk();
    return highlighted(std::move(s.hunks), s.storage, s.textBytes);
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
    StorageHold storage(0);
    return enhance(std::move(hunk), differ, storage.get());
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
