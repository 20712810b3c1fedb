/*
 * Checks a typed in-memory cache that is limited both by number of entries and by estimated size.
 * Values go in under a CacheKey and come out as shared pointers; a store that adds a new key
 * evicts the least recently used entries until both limits hold. Reads and stores refresh an
 * entry's place in that order, while contains does not, so the tests can look at what is left
 * without disturbing it. Sizes come from estimatedCacheSize overloads or from fixed amounts per
 * type. The final tests cover use from several threads and sharing without copies.
 */
#include <kelvane/ObjectCache/ObjectCache.h>

#include <kelvane/Diffing/DiffHunk.h>
#include <kelvane/Models/Commit.h>
#include <kelvane/Models/Stash.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unordered_set>

namespace object_cache_tests {

using namespace kelvane;

namespace cachetest {

// Stands in for a model that brings its own estimate, as the commit model does.
struct Sized {
    // Reported unchanged as the size, so a test can fill the cache to its limit without allocating
    // that much memory.
    std::int64_t units = 0;
};
// Declared after the cache header, so a template there finds it through argument-dependent lookup.
// It has to stay in the same namespace as its type.
std::int64_t estimatedCacheSize(const Sized& value) { return value.units; }

struct TitledModel {
    std::string title;
    std::string body;
};
std::int64_t estimatedCacheSize(const TitledModel& value) {
    // The qualification is needed: the overloads in this namespace hide the library's, and a
    // std::string argument wouldn't bring kelvane into the lookup.
    return kelvane::estimatedCacheSize(value.title) + kelvane::estimatedCacheSize(value.body) + 200;
}

}  // namespace cachetest

using cachetest::Sized;

namespace {

// The result follows the order of the names passed in, not the order of use. Because contains
// refreshes nothing, calling this between stores doesn't change what is evicted next.
std::vector<std::string> orderOf(ObjectCache& cache, const std::vector<std::string>& names) {
    // Which of the named commit keys are still stored.
    std::vector<std::string> present;
    for (const auto& name : names) {
        if (cache.contains(CacheKey::commit(name))) present.push_back(name);
    }
    return present;
}

}  // namespace

TEST(CacheKeyTest, EqualityAndHashingFollowCaseAndPayload) {
    EXPECT_EQ(CacheKey::commit("a"), CacheKey::commit("a"));
    EXPECT_NE(CacheKey::commit("a"), CacheKey::commit("b"));
    EXPECT_EQ(CacheKey::refs(), CacheKey::refs());
    EXPECT_NE(CacheKey::refs(), CacheKey::head());
    EXPECT_NE(CacheKey::head(), CacheKey::stashes());
    EXPECT_EQ(CacheKey::fileDiff("c", "p"), CacheKey::fileDiff("c", "p"));
    // The position of each text counts, and so does the optional third one: a key with it differs
    // from the same key without it.
    EXPECT_NE(CacheKey::fileDiff("c", "p"), CacheKey::fileDiff("p", "c"));
    EXPECT_NE(CacheKey::fileDiff("c", "p"), CacheKey::fileDiff("c", "p", "o"));
    EXPECT_EQ(CacheKey::indexSnapshot("/r/.git/index"), CacheKey::indexSnapshot("/r/.git/index"));
    EXPECT_NE(CacheKey::indexSnapshot("/r/.git/index"), CacheKey::indexSnapshot("/s/.git/index"));
    // A commit hash and a path with the same text are different keys.
    EXPECT_NE(CacheKey::commit("x"), CacheKey::indexSnapshot("x"));

    // Seven keys go in, and the repeated commit key leaves six.
    std::unordered_set<CacheKey> keys{CacheKey::commit("a"), CacheKey::commit("a"), CacheKey::refs(),
                                      CacheKey::head(),      CacheKey::stashes(),   CacheKey::fileDiff("a", "b"),
                                      CacheKey::indexSnapshot("/r/.git/index")};
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_TRUE(keys.contains(CacheKey::indexSnapshot("/r/.git/index")));
}

TEST(ObjectCacheTest, EvictsTheLeastRecentlyUsedByCount) {
    struct Case {
        const char* name;
        bool readAFirst;
        std::vector<std::string> expected;
    };
    // With room for two, storing C pushes one out: A when nothing was read, B when reading A has
    // made B the oldest.
    for (const Case& c : {Case{"store A B C", false, {"B", "C"}}, Case{"read A before C", true, {"A", "C"}}}) {
        ObjectCache cache(2, 1'000'000);
        cache.set(CacheKey::commit("A"), std::string("a"));
        cache.set(CacheKey::commit("B"), std::string("b"));
        if (c.readAFirst) {
            EXPECT_NE(cache.get<std::string>(CacheKey::commit("A")), nullptr);
        }
        cache.set(CacheKey::commit("C"), std::string("c"));
        EXPECT_EQ(orderOf(cache, {"A", "B", "C"}), c.expected) << c.name;
        EXPECT_EQ(cache.stats().evictions, 1) << c.name;
        EXPECT_EQ(cache.stats().currentSize, 2) << c.name;
    }
}

TEST(ObjectCacheTest, ReplacingAKeyRefreshesItsUseWithoutEvicting) {
    ObjectCache cache(2, 1'000'000);
    cache.set(CacheKey::commit("A"), std::string("a"));
    cache.set(CacheKey::commit("B"), std::string("b"));
    // Replacing A makes B the oldest, so C evicts B although B was first stored after A.
    cache.set(CacheKey::commit("A"), std::string("a2"));
    EXPECT_EQ(cache.stats().evictions, 0);
    cache.set(CacheKey::commit("C"), std::string("c"));
    EXPECT_EQ(orderOf(cache, {"A", "B", "C"}), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(*cache.get<std::string>(CacheKey::commit("A")), "a2");
}

TEST(ObjectCacheTest, AValueLargerThanTheMemoryLimitEvictsItselfAndEverythingOlder) {
    ObjectCache cache(100, 200);
    cache.set(CacheKey::commit("old1"), std::string(10, 'x'));
    cache.set(CacheKey::commit("old2"), std::string(10, 'x'));
    // The total becomes 320 units. Eviction starts at the oldest: 310 after old1, 300 after old2,
    // still over 200, so the new value goes as well.
    cache.set(CacheKey::commit("huge"), std::string(300, 'x'));
    CacheStats stats = cache.stats();
    EXPECT_EQ(stats.evictions, 3);
    EXPECT_EQ(stats.currentSize, 0);
    EXPECT_EQ(stats.memoryUsage, 0);
}

TEST(ObjectCacheTest, LimitsAreInclusive) {
    ObjectCache cache(3, 30);
    for (const char* name : {"a", "b", "c"}) cache.set(CacheKey::commit(name), std::string(10, 'x'));
    // Three entries and 30 units meet both limits exactly, and nothing is evicted. The last two
    // numbers are the entry count and the units.
    EXPECT_EQ(cache.stats(), (CacheStats{0, 0, 0, 3, 30}));
    // A fourth entry exceeds the count as well as the 30 units; dropping "a" leaves 10 + 10 + 1 =
    // 21.
    cache.set(CacheKey::commit("d"), std::string(1, 'x'));
    EXPECT_EQ(orderOf(cache, {"a", "b", "c", "d"}), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(cache.stats().memoryUsage, 21);
}

TEST(ObjectCacheTest, GrowingAStoredValueStaysOverTheLimitUntilTheNextInsert) {
    ObjectCache cache(10, 100);
    cache.set(CacheKey::commit("a"), std::string(50, 'x'));
    cache.set(CacheKey::commit("b"), std::string(40, 'x'));
    // Replacing 40 units by 90 gives 50 + 90 = 140, over the limit of 100, yet a replacement
    // evicts nothing.
    cache.set(CacheKey::commit("b"), std::string(90, 'x'));
    EXPECT_EQ(cache.stats().memoryUsage, 140);
    EXPECT_EQ(cache.stats().evictions, 0);
    // A new key does trigger eviction: 145 units, less the 50 of "a", leaves 95, and the large "b"
    // stays.
    cache.set(CacheKey::commit("c"), std::string(5, 'x'));
    EXPECT_EQ(orderOf(cache, {"a", "b", "c"}), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(cache.stats().memoryUsage, 95);
}

TEST(ObjectCacheTest, DefaultLimitsAreFiveThousandObjectsAndTwoHundredMillionUnits) {
    {
        ObjectCache cache;
        for (int i = 0; i < 5000; ++i) cache.set(CacheKey::commit(std::to_string(i)), Sized{1});
        EXPECT_EQ(cache.stats().evictions, 0);
        // Entry 5001 is one over the count limit, so the oldest, "0", makes room.
        cache.set(CacheKey::commit("one more"), Sized{1});
        EXPECT_EQ(cache.stats().evictions, 1);
        EXPECT_FALSE(cache.contains(CacheKey::commit("0")));
        EXPECT_EQ(cache.stats().currentSize, 5000);
    }
    {
        ObjectCache cache;
        cache.set(CacheKey::commit("half"), Sized{100'000'000});
        cache.set(CacheKey::commit("rest"), Sized{100'000'000});
        EXPECT_EQ(cache.stats().evictions, 0);
        EXPECT_EQ(cache.stats().memoryUsage, 200'000'000);
        // The two halves fill the limit exactly. A single extra unit costs the whole oldest entry,
        // leaving 100,000,001.
        cache.set(CacheKey::commit("unit"), Sized{1});
        EXPECT_EQ(cache.stats().evictions, 1);
        EXPECT_FALSE(cache.contains(CacheKey::commit("half")));
        EXPECT_EQ(cache.stats().memoryUsage, 100'000'001);
    }
}

TEST(ObjectCacheTest, CountsHitsAndMissesByLookupNotByType) {
    ObjectCache cache(10, 1000);
    EXPECT_EQ(cache.get<std::string>(CacheKey::head()), nullptr);
    EXPECT_EQ(cache.stats().misses, 1);

    cache.set(CacheKey::head(), std::string("abc"));
    cache.set(CacheKey::refs(), std::string("r"));
    // The wrong type answers null but is a hit and refreshes the key's use.
    EXPECT_EQ(cache.get<std::vector<Stash>>(CacheKey::head()), nullptr);
    EXPECT_EQ(cache.stats().hits, 1);
    // A second cache with room for two shows the refresh: after the lookup with the wrong type,
    // refs is the oldest and is the one evicted.
    ObjectCache small(2, 1000);
    small.set(CacheKey::head(), std::string("h"));
    small.set(CacheKey::refs(), std::string("r"));
    EXPECT_EQ(small.get<int>(CacheKey::head()), nullptr);
    small.set(CacheKey::stashes(), std::string("s"));
    EXPECT_TRUE(small.contains(CacheKey::head()));
    EXPECT_FALSE(small.contains(CacheKey::refs()));

    auto value = cache.get<std::string>(CacheKey::head());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, "abc");
    // The lookup with the wrong type and this one; contains isn't used on this cache.
    EXPECT_EQ(cache.stats().hits, 2);
}

TEST(ObjectCacheTest, ContainsTouchesNeitherCountersNorOrder) {
    ObjectCache cache(2, 1000);
    cache.set(CacheKey::commit("A"), std::string("a"));
    cache.set(CacheKey::commit("B"), std::string("b"));
    EXPECT_TRUE(cache.contains(CacheKey::commit("A")));
    EXPECT_FALSE(cache.contains(CacheKey::commit("Z")));
    EXPECT_EQ(cache.stats(), (CacheStats{0, 0, 0, 2, 2}));
    // Evicts A: had contains counted as a use, B would have gone instead.
    cache.set(CacheKey::commit("C"), std::string("c"));
    EXPECT_FALSE(cache.contains(CacheKey::commit("A")));
}

TEST(ObjectCacheTest, RemoveAndClearKeepTheCounters) {
    ObjectCache cache(1, 1000);
    cache.set(CacheKey::head(), std::string("abcd"));
    cache.set(CacheKey::refs(), std::string("xy"));  // evicts head
    (void)cache.get<std::string>(CacheKey::refs());
    (void)cache.get<std::string>(CacheKey::head());
    cache.remove(CacheKey::stashes());  // absent: nothing happens
    // One hit on refs, one miss on the evicted head, one eviction, and one entry left with the two
    // characters of "xy".
    EXPECT_EQ(cache.stats(), (CacheStats{1, 1, 1, 1, 2}));
    // An explicit removal lowers the count and the units but isn't counted as an eviction, and
    // neither is clear below.
    cache.remove(CacheKey::refs());
    EXPECT_EQ(cache.stats(), (CacheStats{1, 1, 1, 0, 0}));

    cache.set(CacheKey::head(), std::string("abcd"));
    cache.clear();
    EXPECT_EQ(cache.stats(), (CacheStats{1, 1, 1, 0, 0}));
    EXPECT_EQ(cache.get<std::string>(CacheKey::head()), nullptr);
}

TEST(ObjectCacheTest, ClearWhereRemovesOnlyAcceptedKeys) {
    ObjectCache cache(10, 1000);
    cache.set(CacheKey::commit("a"), std::string("1"));
    cache.set(CacheKey::refs(), std::string("22"));
    cache.set(CacheKey::commit("b"), std::string("333"));
    cache.set(CacheKey::fileDiff("a", "p"), std::string("4444"));
    // The predicate returns true for keys to remove. What stays is "22" and "4444", 2 + 4 = 6
    // units.
    cache.clear([](const CacheKey& key) { return key.is<CacheKey::Commit>(); });
    EXPECT_FALSE(cache.contains(CacheKey::commit("a")));
    EXPECT_FALSE(cache.contains(CacheKey::commit("b")));
    EXPECT_TRUE(cache.contains(CacheKey::refs()));
    EXPECT_TRUE(cache.contains(CacheKey::fileDiff("a", "p")));
    EXPECT_EQ(cache.stats(), (CacheStats{0, 0, 0, 2, 6}));
}

TEST(ObjectCacheTest, EstimatedSizes) {
    using Map = std::map<std::string, std::string>;
    auto when = std::chrono::system_clock::time_point{};
    Commit commit;
    commit.id = std::string(40, 'a');  // the id is not counted
    commit.title = "Fix";
    // Six characters, as CR LF counts as one. With the three of "Fix" and a fixed 200 per commit,
    // the estimate is 209.
    commit.body = "Body\r\n.";
    std::vector<DiffHunk> hunks(2);
    hunks[0].header = "@@ -1 +1 @@ ";  // the header is not counted
    // Spans are counted by their text: "ab" and "c" give 3 and the accented pair gives 2, so this
    // hunk weighs 100 + 5.
    hunks[0].lines = {DiffLine{0, DiffLine::LineType::removed, {{0, "ab", false}, {1, "c", true}}},
                      DiffLine{1, DiffLine::LineType::added, {{0, "d\xC3\xA9", false}}}};
    hunks[1].lines = {DiffLine{0, DiffLine::LineType::unchanged, {{0, "x", false}}}};
    // Longer lines, counted eight bytes at a time: a CR LF across the cut
    // between two words, a closing CR, a tail after the last whole word.
    std::vector<DiffHunk> longLines(1);
    // The CR is byte 8 and the LF byte 9, on either side of the first cut. The first text fills
    // sixteen bytes and holds 12 characters, its closing CR being the last; the second adds an "x"
    // after the last whole word, which makes 13.
    longLines[0].lines = {DiffLine{0, DiffLine::LineType::added, {{0, "abcdefg\r\nh\xC3\xA9\xE6\x97\xA5\r", false}}},
                          DiffLine{1, DiffLine::LineType::added, {{0, "abcdefg\r\nh\xC3\xA9\xE6\x97\xA5\rx", false}}}};
    struct Case {
        const char* name;
        std::int64_t expected;
        std::int64_t actual;
    };
    // Text is measured in characters as a reader sees them, not in bytes: an accent joined to its
    // letter or a family emoji counts once. Refs cost 100 each. A stash list and a number take a
    // flat 500, whatever they hold.
    const Case cases[] = {
        {"ascii text", 5, ObjectCache::estimatedSizeOf(std::string("hello"))},
        {"empty text", 0, ObjectCache::estimatedSizeOf(std::string())},
        {"CR LF is one character", 3, ObjectCache::estimatedSizeOf(std::string("a\r\nb"))},
        {"combining accent", 4, ObjectCache::estimatedSizeOf(std::string("cafe\xCC\x81"))},
        {"family emoji", 1,
         ObjectCache::estimatedSizeOf(std::string("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"))},
        {"map keys and values", 9, ObjectCache::estimatedSizeOf(Map{{"ab", "cde"}, {"f", "\xC3\xA9gh"}})},
        {"three refs", 300,
         ObjectCache::estimatedSizeOf(std::vector<GitRef>{{"a", "1", RefType::tag}, {"b", "1", RefType::tag},
                                                          {"c", "1", RefType::tag}})},
        {"no refs", 0, ObjectCache::estimatedSizeOf(std::vector<GitRef>{})},
        {"stash list", 500, ObjectCache::estimatedSizeOf(std::vector<Stash>{Stash{"h", 0, "m", when}})},
        {"a number", 500, ObjectCache::estimatedSizeOf(42)},
        {"commit with empty title and body", 200, ObjectCache::estimatedSizeOf(Commit{})},
        {"commit", 209, ObjectCache::estimatedSizeOf(commit)},
        {"hunks", 100 + 5 + 100 + 1, ObjectCache::estimatedSizeOf(hunks)},
        {"no hunks", 0, ObjectCache::estimatedSizeOf(std::vector<DiffHunk>{})},
        {"long lines", 100 + 12 + 13, ObjectCache::estimatedSizeOf(longLines)},
        {"model with empty texts", 200, ObjectCache::estimatedSizeOf(cachetest::TitledModel{})},
        {"model with texts", 209, ObjectCache::estimatedSizeOf(cachetest::TitledModel{"title", "body"})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

    // The estimate is what the cache counts.
    ObjectCache cache(10, 1'000'000);
    cache.set(CacheKey::refs(), std::vector<GitRef>{{"a", "1", RefType::tag}});
    cache.set(CacheKey::stashes(), std::vector<Stash>{});
    cache.set(CacheKey::head(), std::string("cafe\xCC\x81"));
    // One ref, an empty stash list at the flat 500, and four visible characters.
    EXPECT_EQ(cache.stats().memoryUsage, 100 + 500 + 4);
}

TEST(ObjectCacheTest, StaysConsistentUnderConcurrentUse) {
    constexpr int threadCount = 8;
    constexpr int rounds = 4000;
    constexpr std::int64_t valueLength = 7;
    // Size is the tighter limit here: 42 values of 7 units make 294, and one more would make 301,
    // so the count of 50 is never reached once eviction is done.
    ObjectCache cache(50, 300);
    std::atomic<std::int64_t> lookups{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // All threads draw from the same 97 keys, so they store, read and remove the same
                // entries at the same time.
                CacheKey key = CacheKey::commit(std::to_string((i * 7 + t) % 97));
                switch (i % 6) {
                case 0:
                case 1: cache.set(key, std::string(valueLength, 'v')); break;
                case 2:
                case 3: {
                    auto value = cache.get<std::string>(key);
                    // A null is a valid answer, as another thread may have removed or evicted the
                    // key. A value that was handed out must be whole.
                    if (value) {
                        EXPECT_EQ(value->size(), static_cast<std::size_t>(valueLength));
                    }
                    ++lookups;
                    break;
                }
                case 4: cache.remove(key); break;
                default:
                    // Holds for i = 5, 605 and so on up to 3605, seven times per thread; these
                    // values all reach the default branch, since 600 is a multiple of 6.
                    if (i % 600 == 5) {
                        const std::size_t length = 1 + t % 2;
                        // Commit keys are the sole kind stored in this test, so the pointer from
                        // as can be dereferenced. Even-numbered threads drop the one-character
                        // hashes, odd-numbered ones the two-character hashes.
                        cache.clear([length](const CacheKey& k) { return k.as<CacheKey::Commit>()->hash.size() == length; });
                    }
                    (void)cache.stats();
                    (void)cache.contains(key);
                }
            }
        });
    }
    // The totals below compare several counters with one another, so the threads must have
    // finished first.
    for (auto& thread : threads) thread.join();
    CacheStats stats = cache.stats();
    // Each get counts as exactly one hit or one miss, so an update lost between threads would show
    // up here.
    EXPECT_EQ(stats.hits + stats.misses, lookups.load());
    EXPECT_LE(stats.currentSize, 42);  // 300 units / 7 per value
    EXPECT_EQ(stats.memoryUsage, stats.currentSize * valueLength);
    std::int64_t stored = 0;
    // Asks for all the keys the threads could have stored; the number found must match the cache's
    // own count.
    for (int i = 0; i < 97; ++i) stored += cache.contains(CacheKey::commit(std::to_string(i))) ? 1 : 0;
    EXPECT_EQ(stored, stats.currentSize);
}

TEST(ObjectCacheTest, SharedValuesAreHandedOutWithoutCopies) {
    ObjectCache cache(10, 1000);
    auto refs = std::make_shared<const std::vector<GitRef>>(std::vector<GitRef>{{"a", "1", RefType::tag}});
    cache.setShared(CacheKey::refs(), refs);
    // Compares pointers, not contents: the caller gets back the very object that was stored.
    EXPECT_EQ(cache.get<std::vector<GitRef>>(CacheKey::refs()), refs);
    EXPECT_EQ(cache.stats().memoryUsage, 100);
    // A null pointer isn't stored, so a later lookup can't mistake it for a cached value.
    cache.setShared(CacheKey::head(), std::shared_ptr<const std::string>());
    EXPECT_FALSE(cache.contains(CacheKey::head()));
}

}  // namespace object_cache_tests
