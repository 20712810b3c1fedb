// The branch popover's state on a manual clock: pins, closes, the delayed
// close and what cancels it, the completion pulse and ref deletions.
#include "Features/CommitList/BranchPopoverController.h"

#include "DesignSystem/DesignKit.h"
#include "Support/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace branch_popover_controller_tests {

using namespace nemora;
using namespace std::chrono_literals;
using kelvane::GitRef;
using kelvane::RefType;
using Kind = BranchChipOperationEffect::Kind;

namespace {

// Equal arguments give equal chips, so a test can build the expected list anew and compare it with
// the controller's by value.
BranchChipDisplay chip(const std::string& name, RefType type = RefType::localBranch) {
    return BranchChipDisplay{GitRef(name, "c1", type), false};
}

// Only commitID tells two popovers apart: the refs inside name "c1" even for a popover of "c2".
// Both chip lists start out equal, so a deletion has to show in each of them. The fixed frame
// makes two calls with the same arguments give equal states.
BranchPopoverState popoverOf(const std::string& commit, std::vector<std::string> chipNames) {
    BranchPopoverState state;
    state.commitID = commit;
    for (const auto& name : chipNames) state.filteredChips.push_back(chip(name));
    state.chips = state.filteredChips;
    state.frame = QRectF(10, 20, 60, 18);
    return state;
}

// The controller with the host's wiring: the pin's release starts the delayed close.
struct Popover {
    // Declared before the controller, which is built with it. Advancing this clock is the only way
    // time passes for the controller's delays.
    nemora::testing::ManualClock clock;
    // The controller reads this and operationActive through its callbacks. Assigning them notifies
    // nobody, so a test calls operationsChanged() or unpinned() afterwards.
    std::optional<BranchChipOperationEffect> effect;
    bool operationActive = false;
    // The callbacks hold this object's address, so a Popover has to stay where it was built.
    BranchPopoverController controller{[this] { return effect; }, [this] { return operationActive; }, clock};
    int stateChanges = 0;
    int pinChanges = 0;
    int pulses = 0;

    Popover() {
        QObject::connect(&controller, &BranchPopoverController::stateChanged, [this] { ++stateChanges; });
        QObject::connect(&controller, &BranchPopoverController::pulseEffectChanged, [this] { ++pulses; });
        QObject::connect(&controller, &BranchPopoverController::isPinnedChanged, [this] {
            ++pinChanges;
            // Only the loss of the pin may start the delayed close; calling unpinned() on a new
            // pin would count down against a popover that must stay. A test that calls
            // releasePin() therefore gets the timer through this signal.
            if (!controller.isPinned()) controller.unpinned();
        });
    }

    void open(const std::string& commit, std::vector<std::string> chips) {
        controller.setState(popoverOf(commit, std::move(chips)));
    }
    // An empty result means closed, so one comparison checks both that a popover is open and whose
    // it is.
    std::optional<std::string> shownCommit() const {
        return controller.state() ? std::optional(controller.state()->commitID) : std::nullopt;
    }
};

}  // namespace

TEST(BranchPopoverControllerTest, ClearClosesUnlessADeleteConfirmationPinsIt) {
    Popover p;
    p.open("c1", {"main", "feature"});
    // Without a pin the close is immediate: the clock is not moved before the check.
    p.controller.clear();
    EXPECT_FALSE(p.controller.state());

    p.open("c1", {"main", "feature"});
    // The pin takes hold because "feature" is among the chips of the open popover.
    p.controller.pinForDelete(GitRef("feature", "c1", RefType::localBranch));
    EXPECT_TRUE(p.controller.isPinned());
    p.controller.clear();
    EXPECT_EQ(p.shownCommit(), "c1");

    // A delete asked for on a chip the popover does not list drops the old pin.
    p.controller.pinForDelete(GitRef("elsewhere", "c9", RefType::localBranch));
    EXPECT_FALSE(p.controller.isPinned());
}

TEST(BranchPopoverControllerTest, ScrollingClosesEvenAPinnedPopoverAndKeepsThePin) {
    Popover p;
    p.open("c1", {"feature"});
    p.controller.pinForDelete(GitRef("feature", "c1", RefType::localBranch));
    p.controller.closeForScroll();
    EXPECT_FALSE(p.controller.state());
    EXPECT_FALSE(p.controller.isPinned());  // nothing shown, nothing pinned
    p.open("c1", {"feature"});
    // The delete request outlived the closing. The reopened popover lists "feature" again, so it
    // is pinned without another pinForDelete().
    EXPECT_TRUE(p.controller.isPinned());
}

TEST(BranchPopoverControllerTest, ReleasingThePinClosesHalfASecondLaterWithTheEaseOut) {
    Popover p;
    p.open("c1", {"feature"});
    p.controller.pinForDelete(GitRef("feature", "c1", RefType::localBranch));
    p.controller.releasePin();
    // The delay is 500 ms: after 499 ms the popover is still there, and the one millisecond that
    // completes it closes it.
    p.clock.advance(499ms);
    EXPECT_EQ(p.shownCommit(), "c1");
    p.clock.advance(1ms);
    EXPECT_FALSE(p.controller.state());
    // The addresses are compared, so this asks for that very animation object and not for one with
    // equal values.
    EXPECT_EQ(p.controller.stateAnimation(), &DesignKit::Animation::easeOut200());
}

TEST(BranchPopoverControllerTest, TheDelayedCloseGivesWayToANewerOneAnotherCommitAPinOrAReset) {
    struct Case {
        const char* label;
        // Runs 200 ms into the delay, while the close is still pending.
        std::function<void(Popover&)> meanwhile;
        std::optional<std::string> shownAfter;
    };
    const GitRef feature("feature", "c1", RefType::localBranch);
    const std::vector<Case> cases{
        {"nothing happens", [](Popover&) {}, std::nullopt},
        {"another commit's popover opened", [](Popover& p) { p.open("c2", {"main"}); }, "c2"},
        {"pinned again", [feature](Popover& p) { p.controller.pinForDelete(feature); }, "c1"},
        {"reset, then reopened", [](Popover& p) {
             p.controller.reset();
             p.open("c1", {"feature"});
         },
         "c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Popover p;
        p.open("c1", {"feature"});
        // Called directly, as the host would after a release, so the delayed close starts without
        // any pin having been set.
        p.controller.unpinned();
        p.clock.advance(200ms);
        c.meanwhile(p);
        // 300 ms of the delay were left, so a full second goes well past it. A popover still shown
        // now had its close cancelled, not just put off by another half second.
        p.clock.advance(1s);
        EXPECT_EQ(p.shownCommit(), c.shownAfter);
    }

    // A newer delayed close replaces the older one and counts from its own start.
    Popover p;
    p.open("c1", {"feature"});
    p.controller.unpinned();
    p.clock.advance(300ms);
    p.controller.unpinned();
    p.clock.advance(300ms);
    // 600 ms after the first call, the first close would have been due at 500 ms. The second one
    // started at 300 ms and is due at 800 ms, which the next 200 ms reach.
    EXPECT_EQ(p.shownCommit(), "c1");
    p.clock.advance(200ms);
    EXPECT_FALSE(p.controller.state());
    // Neither the replaced close nor the one that ran may leave a timer behind.
    EXPECT_EQ(p.clock.pendingTimerCount(), 0u);
}

TEST(BranchPopoverControllerTest, ARunningOperationOnAListedChipPinsUntilItsEffectGoes) {
    Popover p;
    p.open("c1", {"main", "feature"});
    p.effect = BranchChipOperationEffect{"feature", Kind::sync()};
    p.operationActive = true;
    // Makes the controller ask its callbacks again; the pin follows from the effect matching a
    // listed chip, with no pinForDelete() involved.
    p.controller.operationsChanged();
    EXPECT_TRUE(p.controller.isPinned());
    p.controller.clear();
    EXPECT_EQ(p.shownCommit(), "c1");

    p.effect.reset();
    p.operationActive = false;
    // With the effect gone the pin goes too, and the wiring in Popover turns that into the usual
    // half-second close.
    p.controller.operationsChanged();
    EXPECT_FALSE(p.controller.isPinned());
    p.clock.advance(500ms);
    EXPECT_FALSE(p.controller.state());

    // An effect on a chip the popover does not list pins nothing.
    p.open("c1", {"main"});
    p.effect = BranchChipOperationEffect{"feature", Kind::sync()};
    p.controller.operationsChanged();
    EXPECT_FALSE(p.controller.isPinned());
}

TEST(BranchPopoverControllerTest, ThePulseWaitsForAKnownFrameAndForTheOperationsToEnd) {
    Popover p;
    const GitRef main("main", "c1", RefType::localBranch);
    const QRectF rowFrame(5, 100, 40, 18);

    // No frame known yet: it waits; the row's next report delivers it.
    p.controller.queueSyncCompletionPulse("main");
    EXPECT_FALSE(p.controller.pulseEffect());
    p.controller.handleRowChipFrameChange(main, rowFrame);
    ASSERT_TRUE(p.controller.pulseEffect());
    // Ids start at 1 and the second pulse below has 2, so two pulses on the same branch remain
    // different requests.
    EXPECT_EQ(p.controller.pulseEffect()->request, (BranchChipPulseRequest{1, "main"}));
    EXPECT_EQ(p.controller.pulseEffect()->frame, rowFrame);
    // Fired once: later reports change nothing.
    p.controller.handleRowChipFrameChange(main, rowFrame);
    EXPECT_EQ(p.pulses, 1);

    // While an operation runs nothing fires, a frame report included.
    p.operationActive = true;
    p.controller.queueSyncCompletionPulse("main");
    // The frame of "main" is already known and is reported again, so the running operation is all
    // that holds the pulse back.
    p.controller.handleRowChipFrameChange(main, rowFrame);
    EXPECT_EQ(p.pulses, 1);
    p.operationActive = false;
    // The last reported frame was kept, so the end of the operation delivers the pulse without a
    // new report.
    p.controller.operationsChanged();
    EXPECT_EQ(p.pulses, 2);
    EXPECT_EQ(p.controller.pulseEffect()->request.id, 2);

    // The popover's own chip frame wins over the row's; a newer branch replaces a waiting one.
    const QRectF popoverFrame(5, 130, 40, 18);
    p.open("c1", {"main"});
    p.controller.handlePopoverChipFrameChange(main, popoverFrame);
    // No frame is known for "feature", so this request waits and the next one takes its place.
    // "main" fires at once, at y 130 from the popover and not at y 100 from the row.
    p.controller.queueSyncCompletionPulse("feature");
    p.controller.queueSyncCompletionPulse("main");
    EXPECT_EQ(p.controller.pulseEffect()->frame, popoverFrame);
    EXPECT_EQ(p.controller.pulseEffect()->request.branch, "main");
    // The missing frame arrives too late: its request was replaced, so the count stays at 3.
    p.controller.handleRowChipFrameChange(GitRef("feature", "c2", RefType::localBranch), rowFrame);
    EXPECT_EQ(p.pulses, 3);

    // No branch means nothing to pulse, although the frame of "main" is known and no operation
    // runs.
    p.controller.queueSyncCompletionPulse(std::nullopt);
    EXPECT_EQ(p.pulses, 3);
}

TEST(BranchPopoverControllerTest, AWaitingPulseOnAListedChipFiresWhenThePinGoes) {
    Popover p;
    const GitRef feature("feature", "c1", RefType::localBranch);
    p.open("c1", {"feature"});
    // With the frame reported up front, only the running operation can delay the pulse.
    p.controller.handlePopoverChipFrameChange(feature, QRectF(1, 2, 3, 4));
    p.operationActive = true;
    p.effect = BranchChipOperationEffect{"feature", Kind::sync()};
    p.controller.operationsChanged();
    p.controller.queueSyncCompletionPulse("feature");
    EXPECT_EQ(p.pulses, 0);
    // The host hears of the release, with no operation left.
    p.operationActive = false;
    p.effect.reset();
    // No operationsChanged() comes before this, so the release itself has to look for a waiting
    // pulse and deliver it.
    p.controller.unpinned();
    EXPECT_EQ(p.pulses, 1);
    EXPECT_EQ(p.controller.pulseEffect()->frame, QRectF(1, 2, 3, 4));
}

TEST(BranchPopoverControllerTest, ADeletedRefLeavesTheListAndTheLastOneClosesIt) {
    Popover p;
    p.open("c1", {"a", "b", "c"});
    p.controller.pinForDelete(GitRef("b", "c1", RefType::localBranch));
    // Removing "b" also ends the delete request that pinned the popover. That signals the lost pin
    // and so starts the delayed close, while "a" and "c" stay listed until it runs.
    p.controller.handleRefDeleted("b");
    ASSERT_TRUE(p.controller.state());
    EXPECT_EQ(p.controller.state()->filteredChips, (std::vector<BranchChipDisplay>{chip("a"), chip("c")}));
    EXPECT_EQ(p.controller.state()->chips, (std::vector<BranchChipDisplay>{chip("a"), chip("c")}));
    EXPECT_EQ(p.controller.state()->frame, QRectF(10, 20, 60, 18));
    EXPECT_FALSE(p.controller.isPinned());
    // The pin went: its delayed close runs without animation.
    p.clock.advance(500ms);
    EXPECT_FALSE(p.controller.state());
    // A null animation stands for none, unlike the close after releasePin(), which eases out.
    EXPECT_EQ(p.controller.stateAnimation(), nullptr);

    p.open("c1", {"a"});
    // A name that is not listed leaves the popover as it is, even with a single chip in it.
    p.controller.handleRefDeleted("zzz");
    EXPECT_EQ(p.shownCommit(), "c1");
    // Removing the last chip closes at once, with no clock step, and this time with the ease-out.
    p.controller.handleRefDeleted("a");
    EXPECT_FALSE(p.controller.state());
    EXPECT_EQ(p.controller.stateAnimation(), &DesignKit::Animation::easeOut200());
}

TEST(BranchPopoverControllerTest, SignalsOnlyOnRealChanges) {
    Popover p;
    p.open("c1", {"feature"});
    p.open("c1", {"feature"});
    p.controller.clear();
    p.controller.clear();
    // Opening an equal state again and clearing a closed popover are not changes, so four calls
    // give two signals.
    EXPECT_EQ(p.stateChanges, 2);

    p.open("c1", {"feature"});
    const GitRef feature("feature", "c1", RefType::localBranch);
    p.controller.pinForDelete(feature);
    p.controller.pinForDelete(feature);
    p.controller.operationsChanged();
    // The second request for the same ref and an operations change without an effect both leave
    // the popover pinned, so a single signal is right.
    EXPECT_EQ(p.pinChanges, 1);

    // Reporting frames redraws nothing.
    const int before = p.stateChanges;
    p.controller.handleRowChipFrameChange(feature, QRectF(1, 1, 1, 1));
    p.controller.handlePopoverChipFrameChange(feature, QRectF(1, 1, 1, 1));
    EXPECT_EQ(p.stateChanges, before);
    EXPECT_EQ(p.pulses, 0);

    // The delete pin still stands here, so clear() would be refused; a reset closes regardless.
    p.controller.reset();
    EXPECT_FALSE(p.controller.state());
    EXPECT_FALSE(p.controller.isPinned());
}

}  // namespace branch_popover_controller_tests
