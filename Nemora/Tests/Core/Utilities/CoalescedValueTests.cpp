/*
 * Checks CoalescedValue, which gathers any number of invalidations into one recomputation per
 * event loop turn and publishes the result only if it changed. invalidate() just schedules the
 * work; it runs in the next turn, or earlier through flush(). The scheduled turn must not run once
 * either the owner object or the value itself is destroyed.
 */
#include "Core/Utilities/CoalescedValue.h"

#include "Support/TaskWait.h"

#include <gtest/gtest.h>

namespace coalesced_value_tests {

using namespace nemora;
using nemora::testing::drainEvents;

TEST(CoalescedValueTest, RecomputesOncePerTurnAndPublishesOnlyChanges) {
    QObject owner;
    int input = 1;
    int computed = 0;
    std::vector<int> published;
    CoalescedValue<int> doubled(
        &owner,
        [&] {
            ++computed;
            return input * 2;
        },
        [&](const int& value) { published.push_back(value); });

    for (int i = 0; i < 100; ++i) doubled.invalidate();
    EXPECT_EQ(computed, 0);
    drainEvents();
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(published, std::vector<int>{2});

    doubled.invalidate();  // same inputs: recomputed, not published
    drainEvents();
    EXPECT_EQ(computed, 2);
    EXPECT_EQ(published, std::vector<int>{2});

    input = 5;
    doubled.invalidate();
    // flush() recomputes in place, giving 5 * 2 = 10 before the event loop has run.
    doubled.flush();
    EXPECT_EQ(doubled.value(), 10);
    drainEvents();
    EXPECT_EQ(computed, 3);  // the scheduled turn found nothing left to do
    EXPECT_EQ(published, (std::vector<int>{2, 10}));
}

TEST(CoalescedValueTest, NothingRunsOnceTheOwnerOrTheValueIsGone) {
    int computed = 0;
    {
        auto owner = std::make_unique<QObject>();
        // No publisher is passed; the counter in the compute function is enough to reveal a run.
        // Here the owner dies while the value lives on, and the next block reverses that.
        CoalescedValue<int> value(owner.get(), [&] { return ++computed; }, nullptr);
        value.invalidate();
        owner.reset();
        drainEvents();
    }
    {
        QObject owner;
        auto value = std::make_unique<CoalescedValue<int>>(&owner, [&] { return ++computed; }, nullptr);
        value->invalidate();
        value.reset();
        drainEvents();
    }
    EXPECT_EQ(computed, 0);
}

TEST(CoalescedValueTest, AChangePublisherSeesTheReplacedValueInsteadOfThePlainPublisher) {
    QObject owner;
    int input = 1;
    int plain = 0;
    std::vector<std::pair<int, int>> changes;
    CoalescedValue<int> value(&owner, [&] { return input; }, [&](const int&) { ++plain; });
    value.setChangePublisher([&](const int& previous, const int& current) { changes.emplace_back(previous, current); });

    value.invalidate();
    drainEvents();
    input = 3;
    value.invalidate();
    drainEvents();
    value.invalidate();  // unchanged: nobody hears of it
    drainEvents();
    // The first pair starts from 0, the value held before anything was computed. The plain
    // publisher stays at zero calls because the change publisher takes its place.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}}));
    EXPECT_EQ(plain, 0);
}

}  // namespace coalesced_value_tests
