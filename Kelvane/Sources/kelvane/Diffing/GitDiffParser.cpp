#include <kelvane/Diffing/GitDiffParser.h>

#include <kelvane/Diffing/CodePointSet.h>
#include <kelvane/Diffing/MyersDiff.h>
#include <kelvane/Diffing/SegmentStorage.h>
#include <kelvane/Diffing/WordTokenizer.h>
#include <kelvane/Extensions/HugePages.h>
#include <kelvane/Extensions/PagePopulation.h>
#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/Extensions/UsableCores.h>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

    // Appends the ids of `tokens` to `ids`; `inNormalForm`: the tokens are
    // known to be in NFC already. The table grows once for the lot, and the
    // lookups run in one loop instead of a call each.
    void internAll(const std::vector<std::string_view>& tokens, bool inNormalForm, std::vector<std::uint32_t>& ids) {
        while ((count_ + tokens.size()) * 2 > slots_.size()) grow();
        const std::size_t first = ids.size();
        ids.resize(first + tokens.size());
        std::uint32_t* out = ids.data() + first;
        if (inNormalForm) {
            for (const std::string_view token : tokens) *out++ = internKey(token);
        } else {
            for (const std::string_view token : tokens) *out++ = internKey(canonical(token));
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

    // The key's id; room for one more must be there. Inlined: the call
    // cost as much as the lookup.
    [[gnu::always_inline]] std::uint32_t internKey(std::string_view key) {
        const std::size_t mask = slots_.size() - 1;
        const std::size_t hash = hashOf(key);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.generation != generation_) {
                slot = {generation_, hash, key, count_};
                return count_++;
            }
            if (slot.hash == hash && slot.key.size() == key.size() && sameBytes(slot.key, key)) return slot.id;
        }
    }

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
    [[gnu::always_inline]] static std::size_t hashOf(std::string_view key) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
        std::size_t left = key.size();
        std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ left;
        auto mix = [&hash](std::uint64_t word) {
            hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
            hash ^= hash >> 31;
        };
        for (; left >= 8; left -= 8, bytes += 8) mix(load<std::uint64_t>(bytes));
        // The last bytes in two overlapping loads; with the length already
        // in the hash, they tell any two tails apart.
        if (left >= 4) {
            mix(load<std::uint32_t>(bytes) | std::uint64_t{load<std::uint32_t>(bytes + left - 4)} << 32);
        } else if (left > 0) {
            mix(bytes[0] | std::uint64_t{bytes[left / 2]} << 8 | std::uint64_t{bytes[left - 1]} << 16 |
                std::uint64_t{1} << 63);
        }
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }

    // Two keys of one length; short ones, nearly all, without a call.
    [[gnu::always_inline]] static bool sameBytes(std::string_view a, std::string_view b) {
        const auto* x = reinterpret_cast<const unsigned char*>(a.data());
        const auto* y = reinterpret_cast<const unsigned char*>(b.data());
        const std::size_t size = a.size();
        if (size > 16) return std::memcmp(x, y, size) == 0;
        if (size >= 8) {
            return ((load<std::uint64_t>(x) ^ load<std::uint64_t>(y)) |
                    (load<std::uint64_t>(x + size - 8) ^ load<std::uint64_t>(y + size - 8))) == 0;
        }
        if (size >= 4) {
            return ((load<std::uint32_t>(x) ^ load<std::uint32_t>(y)) |
                    (load<std::uint32_t>(x + size - 4) ^ load<std::uint32_t>(y + size - 4))) == 0;
        }
        // First, middle and last byte: all of one to three.
        return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
    }

    template <typename Word>
    static Word load(const unsigned char* bytes) {
        Word word;
        std::memcpy(&word, bytes, sizeof word);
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
    using LocalCut = DeferredWordDiff::Cut;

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
        const bool oldKept = tokenizer_.lastTextKeptByNfc();
        newLead_ = tokenizer_.split(newText, newTokens_);
        const bool newKept = tokenizer_.lastTextKeptByNfc();

        interner_.reset();
        oldIds_.clear();
        newIds_.clear();
        interner_.internAll(oldTokens_, oldKept, oldIds_);
        interner_.internAll(newTokens_, newKept, newIds_);

        // Tokens found on one side only can never be matched; leaving them out
        // keeps the edit script shortest and makes unrelated lines cheap.
        presence_.assign(interner_.size(), 0);
        for (auto id : oldIds_) presence_[id] |= 1;
        for (auto id : newIds_) presence_[id] |= 2;
        auto keep = [&](std::uint32_t id) { return presence_[id] == 3; };
        // Sized, then filled: `assign` went through a call per line.
        oldChanged_.resize(oldIds_.size());
        newChanged_.resize(newIds_.size());
        std::fill(oldChanged_.begin(), oldChanged_.end(), 1);
        std::fill(newChanged_.begin(), newChanged_.end(), 1);
        filter(oldIds_, keep, oldKept_, oldPositions_);
        filter(newIds_, keep, newKept_, newPositions_);
        const std::size_t budget = std::min(256 * (oldKept_.size() + newKept_.size()) + 1'000'000, parseBudget_);
        MyersDiff::compare(oldKept_, newKept_, budget, myers_, myersSpace_);
        parseBudget_ -= myers_.work;
        for (std::size_t i = 0; i < oldKept_.size(); ++i) oldChanged_[oldPositions_[i]] = myers_.removed[i];
        for (std::size_t i = 0; i < newKept_.size(); ++i) newChanged_[newPositions_[i]] = myers_.inserted[i];
    }

    // The line's lead and tokens as segment ends appended to `slots`.
    static LocalCut cutLocal(std::vector<std::uint16_t>& slots, std::string_view text, std::size_t lead,
                             const std::vector<std::string_view>& tokens, const std::vector<char>& changed) {
        LocalCut result;
        if (text.size() > SegmentStorage::wideLimit) return result;
        result.cut = true;
        result.wide = text.size() > SegmentStorage::narrowLimit;
        result.first = static_cast<std::uint32_t>(slots.size());
        // Grown once for the line, written in place.
        const std::size_t each = result.wide ? 2 : 1;
        slots.resize(slots.size() + each * (tokens.size() + (lead > 0 ? 1 : 0)));
        std::uint16_t* out = slots.data() + result.first;
        auto add = [&](std::size_t end, bool highlighted) {
            std::uint16_t encoded[2] = {0, 0};
            SegmentStorage::encodeBound(static_cast<std::uint32_t>(end), highlighted, result.wide, encoded);
            out[0] = encoded[0];
            if (each == 2) out[1] = encoded[1];
            out += each;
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
    MyersDiff::Result myers_;
    MyersDiff::Workspace myersSpace_;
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

// The word differences of a big parse are left until its lines are read
// (DeferredWordDiff). Pairs are cut into batches of a fixed size, so the
// result never depends on when or where a batch is worked out; each batch
// has the step budget a parse of its size would have.

// Below this many bytes of compared lines the parse works them out at once.
constexpr std::size_t deferredWordDiffMinimumBytes = 512 * 1024;
constexpr std::size_t wordDiffBatchBytes = 128 * 1024;

DeferredWordDiff::Result compareBatch(const SegmentStorage& storage, const std::vector<DeferredWordDiff::Pair>& pairs,
                                      std::size_t bytes) {
    WordDiffer differ(WordDiffer::budgetForDiff(bytes));
    DeferredWordDiff::Result result;
    result.cuts.reserve(pairs.size());
    for (const DeferredWordDiff::Pair& pair : pairs) {
        result.cuts.push_back(differ.compareLocal(result.slots, storage.text(pair.oldOffset, pair.oldLength),
                                                  storage.text(pair.newOffset, pair.newLength)));
    }
    return result;
}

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

// References to a storage counted ahead in blocks, for lines made one after
// another: an atomic step per line on the storage's shared counter was a
// tenth of the reading thread's work. Never fewer are counted than lines
// hold; what is left over goes back at the end.
class ReferenceCredit {
public:
    ReferenceCredit() = default;
    ~ReferenceCredit() { settle(); }
    ReferenceCredit(const ReferenceCredit&) = delete;
    ReferenceCredit& operator=(const ReferenceCredit&) = delete;

    // One counted reference to `storage`, for a line to hold.
    void take(const SegmentStorage& storage) {
        if (&storage != storage_ || left_ == 0) {
            settle();
            SegmentStorage::retain(&storage, block);
            storage_ = &storage;
            left_ = block;
        }
        --left_;
    }

    // Gives back the references counted and not taken.
    void settle() {
        SegmentStorage::release(storage_, left_);
        storage_ = nullptr;
        left_ = 0;
    }

private:
    static constexpr std::size_t block = 4096;
    const SegmentStorage* storage_ = nullptr;
    std::size_t left_ = 0;
};

class HunkBuilder {
public:
    // `lineCount` bounds the lines still to come, so that no hunk reserves
    // more lines than the text holds. Without it (a diff read while git
    // writes it) a hunk reserves the lines its header announces up to
    // `unboundedReserve`, so that its line array is filled once, as the lines
    // come, rather than copied as it grows; a hunk that keeps far fewer lines
    // than it reserved gives the rest back when it closes.
    HunkBuilder(std::vector<DiffHunk>& out, StorageHold& storage, std::optional<std::size_t> lineCount)
        : out_(out), storage_(storage), linesLeft_(lineCount.value_or(0)),
          bounded_(lineCount.has_value()) {}
    HunkBuilder(const HunkBuilder&) = delete;
    HunkBuilder& operator=(const HunkBuilder&) = delete;

    // `bytes`, when given, is the line as git printed it, `line` its text
    // with ill-formed UTF-8 replaced. With `continuationsCounted` the copy's
    // code points of a body line are counted as its bytes: the caller
    // subtracts the continuation bytes of a whole stretch at once.
    void line(std::string_view line, std::string_view bytes = {}, bool continuationsCounted = false) {
        if (linesLeft_ > 0) --linesLeft_;
        bytes_ = bytes;
        continuationsCounted_ = continuationsCounted;
        lineInside(line);
        bytes_ = {};
    }

    void finish() {
        closeHunk();
        if (deferred_ && !batch_.empty()) deferred_->addBatch(std::exchange(batch_, {}), std::exchange(batchBytes_, 0));
        credit_.settle();
    }

    // After `finish`: whether the compared pairs' word differences are left
    // until read, the hunks where identical pairs merge, and every hunk with
    // a pair (compared or merging), in order.
    bool wordDiffsDeferred() const { return deferred_ != nullptr; }
    const std::vector<std::uint32_t>& mergingHunks() const { return merging_; }
    std::vector<std::uint32_t> pairedHunks() const {
        std::vector<std::uint32_t> hunks;
        for (const PairAt& pair : compared_) {
            if (hunks.empty() || hunks.back() != pair.hunk) hunks.push_back(pair.hunk);
        }
        hunks.insert(hunks.end(), merging_.begin(), merging_.end());
        std::sort(hunks.begin(), hunks.end());
        hunks.erase(std::unique(hunks.begin(), hunks.end()), hunks.end());
        return hunks;
    }

    // Builds a second set of the hunks into `copy`, each line sharing its
    // text, and counts the code points of the line texts.
    void keepCopy(std::vector<DiffHunk>* copy) { copyOut_ = copy; }
    std::size_t copiedCodePoints() const { return copiedCodePoints_; }
    // Continuation bytes, counted outside, of body lines given as counted.
    void subtractContinuations(std::size_t bytes) { copiedCodePoints_ -= bytes; }
    // Body lines so far, in every hunk.
    std::size_t bodyLines() const { return bodyLines_; }

private:
    void lineInside(std::string_view line) {
        // The first byte decides for nearly every line, without a call.
        if (!line.empty() && line.front() == '@' && line.starts_with("@@ ")) {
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
        if (copyOut_) copyHunk_ = DiffHunk{};
        if (counts) {
            const std::uint64_t bound = bounded_ ? linesLeft_ : unboundedReserve;
            const auto reserved = static_cast<std::size_t>(std::min<std::uint64_t>(counts->oldCount + counts->newCount, bound));
            hunk_.lines.reserve(reserved);
            if (copyOut_) copyHunk_.lines.reserve(reserved);
            // All made resident at once: a page made so costs a small part
            // of one that faults in, and a hunk of megabytes of lines is
            // written sooner into huge pages than into a thousand small
            // ones. What the body leaves unused goes back when it closes.
            adviseHugePages(hunk_.lines.data(), reserved * sizeof(DiffLine));
            populatePages(hunk_.lines.data(), reserved * sizeof(DiffLine));
            if (copyOut_) {
                adviseHugePages(copyHunk_.lines.data(), reserved * sizeof(DiffLine));
                populatePages(copyHunk_.lines.data(), reserved * sizeof(DiffLine));
            }
        }
        oldLeft_ = counts ? counts->oldCount : 0;
        newLeft_ = counts ? counts->newCount : 0;
        bodyDone_ = counted_ && oldLeft_ == 0 && newLeft_ == 0;
    }

    void closeHunk() {
        if (!open_) return;
        settlePairs();
        closeLines(hunk_.lines);
        hunk_.id = static_cast<int>(out_.size());
        if (copyOut_) {
            closeLines(copyHunk_.lines);
            copyHunk_.id = hunk_.id;
            copyHunk_.header = hunk_.header;
            copyHunk_.hasNoNewlineAtEnd = hunk_.hasNoNewlineAtEnd;
            copyHunk_.noNewlineSide = hunk_.noNewlineSide;
            copyHunk_.lineBytes = hunk_.lineBytes;
            copyOut_->push_back(std::move(copyHunk_));
        }
        out_.push_back(std::move(hunk_));
        open_ = false;
    }

    // A header announcing many more lines than came, or a body of mostly
    // context (counted on both sides), gives back the room it made resident.
    void closeLines(std::vector<DiffLine>& lines) const {
        if (!bounded_ && lines.capacity() > 2 * lines.size() + 64) {
            lines.shrink_to_fit();
        } else {
            releasePages(lines.data() + lines.size(), (lines.capacity() - lines.size()) * sizeof(DiffLine));
        }
    }

    // Inside the body a header announced: the counts say what may follow. A
    // line that does not fit them ends the body and is read again as outside.
    void countedBodyLine(std::string_view line) {
        if (!line.empty() && line.front() == noNewLineMarker.front() && line.starts_with(noNewLineMarker)) {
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
        ++bodyLines_;
        DiffLine& added = hunk_.lines.emplace_back();
        added.id = counter_++;
        added.type = type;
        credit_.take(storage);
        added.segments = SegmentList::plainCounted(&storage, offset, static_cast<std::uint32_t>(text.size()));
        if (copyOut_) {
            // Counted now, while the text is fresh in the cache: after git
            // exits, reading a big diff's text again costs milliseconds. A
            // text holds no line feed, so no CR LF pair either.
            copiedCodePoints_ += continuationsCounted_ ? text.size() : codePointCount(text);
            DiffLine& copied = copyHunk_.lines.emplace_back();
            copied.id = added.id;
            copied.type = type;
            credit_.take(storage);
            copied.segments = SegmentList::plainCounted(&storage, offset, static_cast<std::uint32_t>(text.size()));
        }
        if (type == LineType::added && lastType_ == LineType::removed) pairMade();
        lastType_ = type;
    }

    // A removed line and the added line right after it are compared word by
    // word, unless their texts are the same: then they merge into one
    // unchanged line, except in a hunk that ends without a newline. That
    // waits for the hunk's end, and so does every later pair of the hunk, so
    // that the compared pairs keep their order.
    void pairMade() {
        const auto line = static_cast<std::uint32_t>(hunk_.lines.size() - 2);
        const bool same = hunk_.lines[line].segments.text() == hunk_.lines[line + 1].segments.text();
        if (same || !held_.empty()) {
            held_.push_back({line, same});
        } else {
            compare(line);
        }
    }

    void settlePairs() {
        bool merges = false;
        for (const HeldPair& pair : held_) {
            if (pair.same && !hunk_.hasNoNewlineAtEnd) {
                merges = true;
            } else {
                compare(pair.line);
            }
        }
        held_.clear();
        if (merges) merging_.push_back(openHunkIndex());
    }

    std::uint32_t openHunkIndex() const { return static_cast<std::uint32_t>(out_.size()); }

    std::vector<DiffLine>& linesOf(std::uint32_t hunk, bool copy) {
        if (hunk == openHunkIndex()) return copy ? copyHunk_.lines : hunk_.lines;
        return copy ? (*copyOut_)[hunk].lines : out_[hunk].lines;
    }

    // Calls `each` with the two sides of a pair, in the hunks and in the copy.
    template <typename Each>
    void forEachSet(std::uint32_t hunk, std::uint32_t line, Each each) {
        for (bool copy : {false, true}) {
            if (copy && !copyOut_) break;
            std::vector<DiffLine>& lines = linesOf(hunk, copy);
            each(lines[line].segments, lines[line + 1].segments);
        }
    }

    // The pair at `line` of the open hunk, compared. Past
    // `deferredWordDiffMinimumBytes` of compared text, the word differences
    // are left until read: each pair is marked as it comes, while git still
    // writes, rather than in a walk of every line once it has exited. Pairs
    // not all in one storage are compared at once at the end, as are fewer bytes.
    void compare(std::uint32_t line) {
        const SegmentList& oldText = hunk_.lines[line].segments;
        const SegmentList& newText = hunk_.lines[line + 1].segments;
        if (newText.storage() != oldText.storage() || (pairStorage_ && pairStorage_ != oldText.storage())) {
            oneStorage_ = false;
        }
        pairStorage_ = oldText.storage();
        compared_.push_back({openHunkIndex(), line});
        comparedBytes_ += oldText.text().size() + newText.text().size();
        if (!oneStorage_) {
            if (deferred_) undefer();
        } else if (deferred_) {
            defer(compared_.size() - 1);
        } else if (comparedBytes_ >= deferredWordDiffMinimumBytes) {
            SegmentStorage& storage = storage_.get();
            if (&storage != pairStorage_) {
                oneStorage_ = false;
                return;
            }
            deferred_ = &storage.deferWordDiffs(&compareBatch);
            for (std::size_t p = 0; p < compared_.size(); ++p) defer(p);
        }
    }

    // Pair `p`'s sides read sides 2p and 2p + 1 of the deferred differences.
    void defer(std::size_t p) {
        const PairAt at = compared_[p];
        const auto index = static_cast<std::uint32_t>(2 * p);
        std::vector<DiffLine>& lines = linesOf(at.hunk, false);
        const SegmentList& oldText = lines[at.line].segments;
        const SegmentList& newText = lines[at.line + 1].segments;
        const auto oldLength = static_cast<std::uint32_t>(oldText.text().size());
        const auto newLength = static_cast<std::uint32_t>(newText.text().size());
        batch_.push_back({oldText.textOffset(), oldLength, newText.textOffset(), newLength});
        batchBytes_ += oldLength + newLength;
        forEachSet(at.hunk, at.line, [index](SegmentList& oldSide, SegmentList& newSide) {
            oldSide.defer(index);
            newSide.defer(index + 1);
        });
        deferredPairs_ = p + 1;
        if (batchBytes_ >= wordDiffBatchBytes) {
            deferred_->addBatch(std::exchange(batch_, {}), std::exchange(batchBytes_, 0));
        }
    }

    // A pair outside the deferring storage came after all (a diff past the
    // storage's 32-bit offsets): the marked pairs read their plain texts
    // again and every pair is compared at the end. The storage keeps the
    // batches, which no line reads.
    void undefer() {
        for (std::size_t p = 0; p < deferredPairs_; ++p) {
            forEachSet(compared_[p].hunk, compared_[p].line, [](SegmentList& oldSide, SegmentList& newSide) {
                oldSide.uncut();
                newSide.uncut();
            });
        }
        deferred_ = nullptr;
        deferredPairs_ = 0;
        batch_.clear();
        batchBytes_ = 0;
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
    ReferenceCredit credit_;
    std::string_view bytes_;
    std::size_t linesLeft_;
    const bool bounded_;
    // Lines a hunk of a diff read in pieces reserves at most: a header's
    // counts cannot be checked against the text still to come.
    static constexpr std::uint64_t unboundedReserve = std::uint64_t{1} << 20;
    bool open_ = false;
    DiffHunk hunk_;
    std::vector<DiffHunk>* copyOut_ = nullptr;
    DiffHunk copyHunk_;
    std::size_t copiedCodePoints_ = 0;
    std::size_t bodyLines_ = 0;
    bool continuationsCounted_ = false;
    std::optional<LineType> lastType_;
    int counter_ = 0;
    bool counted_ = false;
    bool bodyDone_ = false;
    std::uint64_t oldLeft_ = 0;
    std::uint64_t newLeft_ = 0;

    struct PairAt {
        std::uint32_t hunk, line;  // the removed line's; the added one follows
    };
    struct HeldPair {
        std::uint32_t line;
        bool same;
    };
    std::vector<PairAt> compared_;       // every hunk's, in order
    std::vector<HeldPair> held_;         // the open hunk's, from its first identical pair on
    std::vector<std::uint32_t> merging_;  // hunks with a pair that merges
    std::size_t comparedBytes_ = 0;
    const SegmentStorage* pairStorage_ = nullptr;
    bool oneStorage_ = true;
    DeferredWordDiff* deferred_ = nullptr;
    std::size_t deferredPairs_ = 0;
    std::vector<DeferredWordDiff::Pair> batch_;
    std::size_t batchBytes_ = 0;
};

// The word highlights of freshly scanned hunks, whose texts came to
// `diffBytes`, their pairs as `pairs` found them. True when `copy`, hunks of
// the same lines, has them too.
bool highlight(std::vector<DiffHunk>& hunks, StorageHold& storage, std::size_t diffBytes, const HunkBuilder& pairs,
               std::vector<DiffHunk>* copy = nullptr) {
    if (pairs.wordDiffsDeferred()) {
        // The pairs read their segments when asked; what is left is merging identical ones.
        for (std::uint32_t hunk : pairs.mergingHunks()) mergeIdenticalPairs(hunks[hunk]);
        return copy && pairs.mergingHunks().empty();
    }
    WordDiffer differ(WordDiffer::budgetForDiff(diffBytes));
    for (std::uint32_t h : pairs.pairedHunks()) {
        DiffHunk& hunk = hunks[h];
        // Segment ends of a pair take at most a slot or two per byte.
        std::size_t bytes = 0;
        for (const auto& line : hunk.lines) bytes += line.segments.text().size();
        hunk = enhance(std::move(hunk), differ, storage.withRoomFor(0, 2 * bytes + 2 * hunk.lines.size()));
    }
    return false;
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
    highlight(hunks, storage, diffBytes, builder);
    return hunks;
}

namespace {

struct WholeLinesCheck {
    bool wellFormed = true;
    std::size_t continuations = 0;  // counted only when asked for
};

// Whole lines checked at once: a line break never falls inside a character,
// so text is well-formed exactly when each of its lines is. git writes a big
// diff's megabytes in a few milliseconds, and reading them for the first time
// is most of checking them: a long stretch is read on several threads, cut
// at line breaks.
WholeLinesCheck checkedWholeLines(std::string_view lines, bool countContinuations) {
    constexpr std::size_t stretch = std::size_t{512} << 10;
    const auto lineStart = [&lines](std::size_t at) {
        return at == 0 || at >= lines.size() ? std::min(at, lines.size()) : lines.find('\n', at) + 1;
    };
    std::atomic<bool> wellFormed{true};
    std::atomic<std::size_t> continuations{0};
    forEachRange(lines.size(), stretch, 4, [&](std::size_t begin, std::size_t end) {
        const std::string_view part = lines.substr(lineStart(begin), lineStart(end) - lineStart(begin));
        if (!isValidUTF8(part)) {
            wellFormed.store(false, std::memory_order_relaxed);
        } else if (countContinuations) {
            continuations.fetch_add(continuationByteCount(part), std::memory_order_relaxed);
        }
    });
    return {wellFormed.load(), continuations.load()};
}

}  // namespace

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

    void take(std::string_view line, std::string_view bytes = {}, bool continuationsCounted = false) {
        textBytes += line.size() + 1;
        if (onLine) onLine(line);
        builder.line(line, bytes, continuationsCounted);
    }

    // Whole lines of well-formed text. The copy's code points are counted
    // from the stretch's continuation bytes, less those of the lines that
    // hold no body line, rather than line by line.
    void takeWellFormed(std::string_view lines, std::size_t continuations) {
        std::size_t outside = 0;
        while (!lines.empty()) {
            const auto cut = lines.find('\n');
            const std::string_view line = lines.substr(0, cut);
            const std::size_t before = builder.bodyLines();
            take(line, {}, keepsCopy);
            if (keepsCopy && builder.bodyLines() == before) outside += continuationByteCount(line);
            lines.remove_prefix(cut + 1);
        }
        if (keepsCopy) builder.subtractContinuations(continuations - outside);
    }

    LineObserver onLine;
    std::vector<DiffHunk> hunks;
    std::vector<DiffHunk> copy;
    bool keepsCopy = false;
    bool copyKept = false;
    // The first chunk small, as most diffs are; later ones grow with the text.
    StorageHold storage{64 * 1024};
    HunkBuilder builder{hunks, storage, std::nullopt};
    std::string partial;  // the start of a line whose end has not come yet
    // The mapping the storage reads texts from in place, and the start of a
    // line lying at its end there (then `partial` is empty).
    std::shared_ptr<const FileMapping> mapping;
    std::string_view mappedTail;
    std::size_t rawBytes = 0;
    std::size_t textBytes = 0;  // the diff as the lines read, ill-formed bytes replaced
    bool finished = false;
};

GitDiffParser::Incremental::Incremental(LineObserver onLine) : state_(std::make_unique<State>(std::move(onLine))) {}

GitDiffParser::Incremental::~Incremental() = default;

void GitDiffParser::Incremental::add(std::string_view piece) { add(piece, nullptr); }

void GitDiffParser::Incremental::add(std::string_view piece, const std::shared_ptr<const FileMapping>& mapping) {
    State& s = *state_;
    if (s.finished) throw std::logic_error("a finished diff takes no more text");
    s.rawBytes += piece.size();
    if (mapping && mapping != s.mapping) {
        s.mapping = s.storage.get().adopt(mapping) ? mapping : nullptr;
    }
    const bool inPlace = mapping && mapping == s.mapping;
    if (!s.mappedTail.empty()) {
        // The start of a line lies just before this piece in the mapping:
        // read on from there. Anywhere else it is copied like any partial line.
        if (inPlace && s.mappedTail.data() + s.mappedTail.size() == piece.data()) {
            piece = std::string_view(s.mappedTail.data(), s.mappedTail.size() + piece.size());
        } else {
            s.partial.assign(s.mappedTail);
        }
        s.mappedTail = {};
    }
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
    const std::string_view tail = last == std::string_view::npos ? piece : piece.substr(last + 1);
    if (last != std::string_view::npos) {
        // Lines of a stretch with ill-formed bytes are checked one by one.
        std::string_view lines = piece.substr(0, last + 1);
        const WholeLinesCheck check = checkedWholeLines(lines, s.keepsCopy);
        if (check.wellFormed) {
            s.takeWellFormed(lines, check.continuations);
        } else {
            while (!lines.empty()) {
                const auto cut = lines.find('\n');
                s.rawLine(lines.substr(0, cut));
                lines.remove_prefix(cut + 1);
            }
        }
    }
    if (inPlace) {
        s.mappedTail = tail;
    } else {
        s.partial.assign(tail);
    }
}

void GitDiffParser::Incremental::keepCopy() {
    State& s = *state_;
    if (s.finished || s.rawBytes != 0) throw std::logic_error("a copy is asked for before the first piece");
    s.keepsCopy = true;
    s.builder.keepCopy(&s.copy);
}

std::size_t GitDiffParser::Incremental::bytes() const { return state_->rawBytes; }

std::vector<DiffHunk> GitDiffParser::Incremental::finish() {
    State& s = *state_;
    if (s.finished) throw std::logic_error("a diff is finished once");
    s.finished = true;
    // A last line without a line feed; its length counts as in the text.
    if (!s.mappedTail.empty()) {
        s.rawLine(s.mappedTail);
        --s.textBytes;
        s.mappedTail = {};
    } else if (!s.partial.empty()) {
        s.rawLine(s.partial);
        --s.textBytes;
        s.partial.clear();
    }
    s.builder.finish();
    SegmentStorage& texts = s.storage.get();
    // Most diffs are small: their text need not keep a chunk sized for more.
    // Before any line reads its word differences, which read the texts.
    texts.trimLastChunk();
    std::vector<DiffHunk> hunks = std::move(s.hunks);
    s.copyKept = highlight(hunks, s.storage, s.textBytes, s.builder, s.keepsCopy ? &s.copy : nullptr);
    if (!s.copyKept) s.copy.clear();
    return hunks;
}

std::optional<GitDiffParser::Incremental::Copy> GitDiffParser::Incremental::takeCopy() {
    State& s = *state_;
    if (!s.copyKept) return std::nullopt;
    s.copyKept = false;
    return Copy{std::move(s.copy), s.builder.copiedCodePoints()};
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

void GitDiffParser::workOutHighlights(const std::vector<DiffHunk>& hunks) {
    std::vector<const SegmentStorage*> storages;
    for (const DiffHunk& hunk : hunks) {
        for (const DiffLine& line : hunk.lines) {
            const SegmentStorage* storage = line.segments.storage();
            if (storage && std::find(storages.begin(), storages.end(), storage) == storages.end()) {
                storages.push_back(storage);
            }
        }
    }
    for (const SegmentStorage* storage : storages) storage->workOutDeferred(8);
}

std::vector<std::string> GitDiffParser::tokenize(std::string_view text) {
    WordDiffer differ;
    return differ.tokenize(text);
}

}  // namespace kelvane
