/*
 * Checks that a gate runs coroutine operations one at a time in the order they were handed in, and
 * moves on to the next even when one throws. The first operation is held on a manual event so that
 * two more queue up behind it; a shared log and a count of running operations then show the order
 * and any overlap.
 */
#include "Core/Utilities/SerialGate.h"

#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

namespace serial_gate_tests {

using namespace nemora;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

TEST(SerialGateTest, AdmitsInArrivalOrderAndReleasesOnAThrow) {
    SerialGate gate;
    QStringList log;
    int active = 0;
    int maxActive = 0;
    ManualEvent firstMayFinish;

    auto operation = [&](QString name, bool waitForEvent, bool fail) {
        // The name and flags are copied because the outer lambda's parameters are gone by the time
        // the gate calls this one.
        return [&, name, waitForEvent, fail]() -> QCoro::Task<QString> {
            log << "enter " + name;
            maxActive = std::max(maxActive, ++active);
            if (waitForEvent) co_await firstMayFinish.wait();
            // Suspending while the count is still raised gives a wrongly admitted operation the
            // chance to start, which would push maxActive to 2.
            co_await yieldToEventLoop();
            --active;
            log << "leave " + name;
            if (fail) throw std::runtime_error(name.toStdString());
            co_return name;
        };
    };

    auto a = gate.run(operation("a", true, false));
    auto b = gate.run(operation("b", false, true));
    auto c = gate.run(operation("c", false, false));
    EXPECT_TRUE(gate.isBusy());
    // The first operation runs up to its wait inside run() itself.
    EXPECT_EQ(log, QStringList{"enter a"});

    firstMayFinish.set();
    EXPECT_EQ(waitForTask(std::move(a)), QStringLiteral("a"));
    EXPECT_THROW(waitForTask(std::move(b)), std::runtime_error);
    EXPECT_EQ(waitForTask(std::move(c)), QStringLiteral("c"));

    EXPECT_EQ(log, (QStringList{"enter a", "leave a", "enter b", "leave b", "enter c", "leave c"}));
    EXPECT_EQ(maxActive, 1);
    EXPECT_FALSE(gate.isBusy());

    // A free gate runs at once, also for operations without a value.
    bool ran = false;
    waitForTask(gate.run([&ran]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(gate.isBusy());
}

}  // namespace serial_gate_tests
