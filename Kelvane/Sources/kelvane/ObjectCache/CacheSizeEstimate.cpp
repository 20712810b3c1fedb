#include <kelvane/ObjectCache/CacheSizeEstimate.h>

#include <kelvane/Extensions/StringExtensions.h>
#include <kelvane/Extensions/UsableCores.h>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvane {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <typename Map>
std::int64_t mapSize(const Map& map) {
    std::int64_t total = 0;
    for (const auto& [key, value] : map) total += estimatedCacheSize(key) + estimatedCacheSize(value);
    return total;
}

}  // namespace

std::int64_t estimatedCacheSize(std::string_view text) {
    if (isAscii(text)) {
        // CR LF is one grapheme cluster; every other ASCII byte is one character.
        std::int64_t count = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++count;
        }
        return count;
    }
    // One character iterator per thread, made once: making one per text
    // costs far more than counting a line's characters.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    if (!iterator) return static_cast<std::int64_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(&ut);
        return static_cast<std::int64_t>(text.size());
    }
    // The iterator keeps a shallow copy of the text, replaced by the next call.
    iterator->setText(&ut, status);
    std::int64_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
    utext_close(&ut);
    return count;
}

std::int64_t estimatedCacheSize(const std::map<std::string, std::string>& map) { return mapSize(map); }

std::int64_t estimatedCacheSize(const std::unordered_map<std::string, std::string>& map) { return mapSize(map); }

std::int64_t estimatedCacheSize(const std::vector<GitRef>& refs) {
    return 100 * static_cast<std::int64_t>(refs.size());
}

std::int64_t estimatedCacheSize(const Commit& commit) {
    return estimatedCacheSize(commit.title) + estimatedCacheSize(commit.body) + 200;
}

std::int64_t estimatedDiffCacheSize(std::size_t hunkCount, std::size_t lineCodePoints) {
    return 100 * static_cast<std::int64_t>(hunkCount) + static_cast<std::int64_t>(lineCodePoints);
}

std::int64_t estimatedCacheSize(const std::vector<DiffHunk>& hunks) {
    // Where each hunk's lines start when all are counted one after another.
    std::vector<std::size_t> starts;
    starts.reserve(hunks.size());
    std::size_t lineCount = 0;
    for (const DiffHunk& hunk : hunks) {
        starts.push_back(lineCount);
        lineCount += hunk.lines.size();
    }
    // Reading megabytes of a big diff's text is most of caching it: several
    // threads take a stretch of lines each.
    std::atomic<std::size_t> characters{0};
    forEachRange(lineCount, 32768, 4, [&](std::size_t begin, std::size_t end) {
        std::size_t sum = 0;
        std::size_t h = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
        for (std::size_t at = begin; at < end; ++h) {
            const std::vector<DiffLine>& lines = hunks[h].lines;
            const std::size_t last = std::min(end - starts[h], lines.size());
            for (std::size_t i = at - starts[h]; i < last; ++i) sum += codePointCount(lines[i].segments.text());
            at = starts[h] + last;
        }
        characters.fetch_add(sum, std::memory_order_relaxed);
    });
    return estimatedDiffCacheSize(hunks.size(), characters.load());
}

}  // namespace kelvane
