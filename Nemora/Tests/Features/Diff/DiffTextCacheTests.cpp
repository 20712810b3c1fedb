/*
 * Checks a bounded cache of styled diff texts: which entry goes when it is full, when a found key
 * still counts as a miss, and what a key is made of. The helpers build key and content from the
 * same string, so a test can store a text and look it up by that string alone. Lookups compare
 * pointers, which tells the stored object from an equal copy. A lookup also refreshes an entry's
 * age, so the order of lookups in the eviction test matters.
 */
#include "Features/Diff/DiffTextCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace diff_text_cache_tests {

using namespace nemora;
using kelvane::Segment;
using LineType = kelvane::DiffLine::LineType;

namespace {

std::vector<Segment> runs(const std::string& text, bool highlighted = false) { return {Segment{0, text, highlighted}}; }

// Stores a text for `content` under its own key; returns the text.
DiffStyledTextRef store(DiffTextCache& cache, const std::string& content) {
    auto text = std::make_shared<const DiffStyledText>(runs(content), LineType::added);
    cache.set(text, DiffTextCache::key(runs(content), LineType::added));
    return text;
}

DiffStyledTextRef lookUp(DiffTextCache& cache, const std::string& content) {
    return cache.value(DiffTextCache::key(runs(content), LineType::added), runs(content), LineType::added);
}

TEST(DiffTextCacheTests, EvictsOneLeastRecentlyUsedEntryPerInsertion) {
    DiffTextCache cache(3);
    auto a = store(cache, "a");
    store(cache, "b");
    store(cache, "c");
    // This hit makes "a" newer than "b", so "b" is the oldest when "d" needs room.
    EXPECT_EQ(lookUp(cache, "a"), a);

    store(cache, "d");
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(lookUp(cache, "b"), nullptr) << "b was the least recently used";
    EXPECT_EQ(lookUp(cache, "a"), a);
    EXPECT_NE(lookUp(cache, "c"), nullptr);
    EXPECT_NE(lookUp(cache, "d"), nullptr);

    // Equal in content to the first "a" but another object, so the pointer check below proves the
    // swap.
    auto replacement = std::make_shared<const DiffStyledText>(runs("a"), LineType::added);
    cache.set(replacement, DiffTextCache::key(runs("a"), LineType::added));
    EXPECT_EQ(cache.size(), 3u) << "replacing a key adds no entry";
    EXPECT_EQ(lookUp(cache, "a"), replacement);
}

TEST(DiffTextCacheTests, AKeyHoldingOtherContentIsAMiss) {
    DiffTextCache cache(10);
    // Stands for a hash collision: another line's text under this line's key.
    const auto key = DiffTextCache::key(runs("mine"), LineType::added);
    cache.set(std::make_shared<const DiffStyledText>(runs("theirs"), LineType::added), key);

    EXPECT_EQ(cache.value(key, runs("mine"), LineType::added), nullptr);
    EXPECT_EQ(cache.value(key, runs("mine", true), LineType::added), nullptr);
    EXPECT_EQ(cache.value(key, runs("theirs"), LineType::removed), nullptr);
    // The text's own content and type still find it: the three misses above did not remove the
    // entry.
    EXPECT_NE(cache.value(key, runs("theirs"), LineType::added), nullptr);
}

TEST(DiffTextCacheTests, KeysDependOnTypeTextAndFlagsButNotIds) {
    const auto base = DiffTextCache::key({Segment{0, "a", false}, Segment{1, "b", true}}, LineType::added);
    EXPECT_EQ(base, DiffTextCache::key({Segment{7, "a", false}, Segment{9, "b", true}}, LineType::added));
    EXPECT_NE(base, DiffTextCache::key({Segment{0, "a", false}, Segment{1, "b", true}}, LineType::removed));
    EXPECT_NE(base, DiffTextCache::key({Segment{0, "a", false}, Segment{1, "b", false}}, LineType::added));
    // Joined, "a" and "b" also read "ab": the split into segments or their flags must count.
    EXPECT_NE(base, DiffTextCache::key({Segment{0, "ab", false}}, LineType::added));
}

}  // namespace

}  // namespace diff_text_cache_tests
