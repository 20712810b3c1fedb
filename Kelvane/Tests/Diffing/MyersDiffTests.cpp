/*
 * Compares random symbol sequences with MyersDiff and checks the scripts against a plain
 * dynamic-programming longest common subsequence. A script is valid when dropping the removed
 * symbols from one side and the inserted ones from the other leaves the same sequence, and
 * shortest when its edit count matches that length. A spent budget may cost exactness but not
 * validity.
 */
#include <kelvane/Diffing/MyersDiff.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace myers_diff_tests {

using namespace kelvane;

namespace {

using Symbols = std::vector<std::uint32_t>;

// Two rows stand in for the full table: previous holds the lengths for one symbol of a less. For a
// = {1, 2} and b = {2, 1} the answer is 1.
std::size_t lcsLength(const Symbols& a, const Symbols& b) {
    std::vector<std::size_t> row(b.size() + 1, 0), previous(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
        }
        std::swap(row, previous);
    }
    // The swap puts the newest row here; with an empty a it is still all zeros.
    return previous[b.size()];
}

Symbols kept(const Symbols& symbols, const std::vector<char>& changed) {
    Symbols out;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (!changed[i]) out.push_back(symbols[i]);
    }
    return out;
}

std::size_t edits(const MyersDiff::Result& r) {
    return static_cast<std::size_t>(std::count(r.removed.begin(), r.removed.end(), 1) +
                                    std::count(r.inserted.begin(), r.inserted.end(), 1));
}

}  // namespace

TEST(MyersDiffTest, FindsAShortestScriptOnRandomSequences) {
    std::mt19937 rng(1234);
    // One result and workspace for every round, as the word highlighter keeps them.
    MyersDiff::Result reused;
    MyersDiff::Workspace workspace;
    for (int round = 0; round < 2000; ++round) {
        std::uniform_int_distribution<int> length(0, 24), alphabet(1, round % 2 ? 3 : 12);
        int letters = alphabet(rng);
        std::uniform_int_distribution<std::uint32_t> symbol(0, static_cast<std::uint32_t>(letters));
        Symbols a(static_cast<std::size_t>(length(rng))), b(static_cast<std::size_t>(length(rng)));
        for (auto& s : a) s = symbol(rng);
        for (auto& s : b) s = symbol(rng);
        auto result = MyersDiff::compare(a, b, 1'000'000);
        ASSERT_TRUE(result.exact);
        // What both sides keep is one common subsequence, and a longest one.
        ASSERT_EQ(kept(a, result.removed), kept(b, result.inserted)) << "round " << round;
        // Symbols outside the common subsequence cost one edit each: lengths 5 and 4 with 3 in
        // common give 5 + 4 - 6 = 3.
        ASSERT_EQ(edits(result), a.size() + b.size() - 2 * lcsLength(a, b)) << "round " << round;
        // These buffers still hold the previous round's sizes and flags, so leftovers would show
        // up as a difference from the fresh result.
        MyersDiff::compare(a, b, 1'000'000, reused, workspace);
        ASSERT_EQ(reused.removed, result.removed) << "round " << round;
        ASSERT_EQ(reused.inserted, result.inserted) << "round " << round;
        ASSERT_EQ(reused.work, result.work) << "round " << round;
    }
}

TEST(MyersDiffTest, ExhaustedBudgetStillGivesAValidScript) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::uint32_t> symbol(0, 1);
    Symbols a(3000), b(3000);
    for (auto& s : a) s = symbol(rng);
    for (auto& s : b) s = symbol(rng);
    auto result = MyersDiff::compare(a, b, 10'000);
    EXPECT_FALSE(result.exact);
    EXPECT_EQ(kept(a, result.removed), kept(b, result.inserted));

    // Equal inputs need no edits, so even a budget of 0 must give an exact result.
    auto equal = MyersDiff::compare(a, a, 0);
    EXPECT_TRUE(equal.exact);
    EXPECT_EQ(edits(equal), 0u);
}

}  // namespace myers_diff_tests
