// The single-file resolution on a real merge stopped in three blocks, with the
// model's answers injected at the transport.
#include "Features/Conflict/Flows/ConflictAutoResolveFlow.h"

#include "Support/ConflictScratch.h"
#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace nemora;
using nemora::testing::ConflictScratch;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using Outcome = ConflictAutoResolveFlow::Outcome;
using Answer = ResolveConflictsResponse::Resolution;
namespace fs = std::filesystem;

namespace {

// The test sets what comes back through this shared object, also after the resolver has been
// built. A failure, when set, takes the place of the response.
struct FakeTransport {
    std::vector<ResolveConflictsBody> bodies;
    ResolveConflictsResponse response;
    std::exception_ptr failure;
    // Not owned. The event lives in the test body and has to outlast the request that waits on it.
    ManualEvent* hold = nullptr;
};

// The body and the token are taken by value, so the coroutine keeps its own copies while it is
// suspended on the hold.
QCoro::Task<ResolveConflictsResponse> answerFrom(std::shared_ptr<FakeTransport> fake, ResolveConflictsBody body,
                                                 base::CancellationToken token) {
    // Recorded before the wait, so a test can poll the number of bodies to learn that the request
    // is on its way and has not been answered.
    fake->bodies.push_back(std::move(body));
    if (fake->hold) co_await fake->hold->wait();
    // Checked after the hold and before the failure or the answer. A test that cancels and then
    // sets the hold therefore gets a cancellation, whatever else was prepared.
    token.throwIfCancelled();
    if (fake->failure) std::rethrow_exception(fake->failure);
    ResolveConflictsResponse response = fake->response;
    co_return response;
}

// A merge stopped on `path`, loaded; the analytics of the load cleared.
struct FlowScratch {
    ConflictScratch s;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    // The lambda captures its own shared pointer to the transport, so it does not refer back to
    // this struct. The transport has to be declared first, because members are initialised in the
    // order of declaration.
    ConflictResolver resolver{std::make_unique<ConflictResolutionService>(
        [transport = transport](ResolveConflictsBody body, base::CancellationToken token) {
            return answerFrom(transport, std::move(body), std::move(token));
        })};
    LoadedConflictSession session;
    std::string original;

    explicit FlowScratch(const std::string& path) {
        s.path = path;
        s.stop(ConflictScratch::Stop::merge);
        const ConflictLoadResult loaded = waitForTask(s.loader().load(s.file()));
        // Thrown because GoogleTest's fatal assertions cannot be used in a constructor. The
        // exception fails the test before it runs on an empty session.
        if (loaded.kind() != ConflictLoadResult::Case::loaded) throw std::runtime_error("the merge did not load");
        session = *loaded.session();
        original = s.fixture.read(path);
        s.analytics.clear();
    }

    Outcome run(base::CancellationToken token = base::CancellationToken::none()) {
        // The flow is a local that lives until the wait returns. Tests that must act while the
        // request is open build their own flow instead, since this call does not return before the
        // outcome is known.
        const ConflictAutoResolveFlow flow(resolver, s.analytics, s.loader());
        return waitForTask(flow.run(session, token));
    }

    // "name {key=value, ...}" per event, keys sorted.
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        for (const auto& event : s.analytics.events()) {
            std::string line = event.name.toStdString() + " {";
            // QVariantMap iterates in key order, so the text of an event does not depend on the
            // order in which its properties were added.
            const QVariantMap values = event.properties.primitiveValues();
            for (auto it = values.begin(); it != values.end(); ++it) {
                if (it != values.begin()) line += ", ";
                line += it.key().toStdString() + "=" + it.value().toString().toStdString();
            }
            lines.push_back(line + "}");
        }
        return lines;
    }
};

// One piece for each block in file order. A piece is either resolved text with its own line break
// or the output of markers for a block that is still open.
std::string mergedText(const std::string& first, const std::string& second, const std::string& third) {
    return ConflictScratch::merged({first, second, third});
}
std::string markers(const std::string& word) { return ConflictScratch::markers(word); }

}  // namespace

namespace nemora {
// Placed in the namespace of the summary so that GoogleTest finds it by argument-dependent lookup.
// It shapes the text of a failed comparison and has no part in the comparison itself.
void PrintTo(const ConflictResolveSummary& summary, std::ostream* out) {
    *out << "{hunks " << summary.hunkCount << ", applied " << summary.appliedCount << ", manual " << summary.manualCount;
    for (const auto& suggestion : summary.suggestions) {
        if (!suggestion) {
            *out << ", (none)";
            continue;
        }
        *out << ", {\"" << suggestion->explanation << "\" " << suggestion->confidence << ", "
             << suggestion->resolvedLines.size() << " lines, " << suggestion->outsideEdits.size() << " edits}";
    }
    *out << "}";
}
}  // namespace nemora

TEST(ConflictAutoResolveFlowTest, ConfidentAnswersForEveryBlockAreSavedAndStaged) {
    FlowScratch f("notes.txt");
    f.transport->response.resolutions = {
        Answer{1, "two both", "joined", 0.7, {}},  // the threshold counts as confident
        Answer{2, "nine both", "joined", 1.0, {}},
        Answer{3, "sixteen both", "joined", 0.875, {}},
    };
    ASSERT_EQ(f.original, mergedText(markers("two"), markers("nine"), markers("sixteen")));

    const Outcome outcome = f.run();
    EXPECT_EQ(outcome.kind(), Outcome::Case::complete);
    const std::string resolved = mergedText("two both\n", "nine both\n", "sixteen both\n");
    EXPECT_EQ(f.s.fixture.read("notes.txt"), resolved);
    EXPECT_EQ(f.s.unmerged(), "");
    EXPECT_EQ(f.s.staged("notes.txt"), resolved);
    // The average is (0.7 + 1.0 + 0.875) / 3 = 2.575 / 3, printed in full as 0.8583333333333334.
    // The saved event comes last, after the completed one.
    EXPECT_EQ(f.events(), (std::vector<std::string>{
                              "conflict_ai_resolve_requested {file_extension=txt, hunk_count=3, operation=merge}",
                              "conflict_ai_resolve_completed {all_resolved=true, avg_confidence=0.8583333333333334, "
                              "file_extension=txt, hunk_count=3, low_confidence_count=0, operation=merge, "
                              "resolved_count=3}",
                              "conflict_resolution_saved {hunk_count=3, operation=merge}",
                          }));
    ASSERT_EQ(f.transport->bodies.size(), 1u);
    // Blocks are numbered from 1 in the request, and the answers refer to them by the same
    // numbers.
    EXPECT_EQ(f.transport->bodies[0].conflictNumbers, (std::vector<int>{1, 2, 3}));
}

TEST(ConflictAutoResolveFlowTest, WhatStaysOpenIsWrittenForReviewWithItsSuggestionsInFileOrder) {
    FlowScratch f("f");
    // The answers come out of file order and block 1 is answered twice. Block 2 at 0.7 is applied.
    // Block 1 stays open at 0.69 and keeps the first of its answers, not the one at 0.5. Block 3
    // stays open because of its outside edit.
    f.transport->response.resolutions = {
        Answer{3, "sixteen both", "and edits", 0.95, {{"eighteen", "EIGHTEEN"}}},
        Answer{1, "", "drop it", 0.69, {}},
        Answer{2, "nine both", "joined", 0.7, {}},
        Answer{1, "two both", "second answer", 0.5, {}},
    };

    const Outcome outcome = f.run();
    ASSERT_EQ(outcome.kind(), Outcome::Case::partial);
    // An answer that edits outside the blocks is never written unseen, however
    // confident: it waits as a suggestion, and so does a low one.
    const ConflictResolveSummary expected{
        3, 1, 2,
        {ConflictSuggestion{"drop it", 0.69, {}, {}},
         ConflictSuggestion{"and edits", 0.95, {"sixteen both"}, {{"eighteen", "EIGHTEEN"}}}}};
    EXPECT_EQ(outcome.summary(), expected);
    EXPECT_EQ(f.s.fixture.read("f"), mergedText(markers("two"), "nine both\n", markers("sixteen")));
    EXPECT_NE(f.s.unmerged(), "");
    // Here resolved_count counts answers and not blocks, hence 4 for three blocks. The average is
    // (0.95 + 0.69 + 0.7 + 0.5) / 4 = 0.71, and the two low ones are 0.69 and 0.5. The extension
    // is empty because the path "f" has none.
    EXPECT_EQ(f.events(), (std::vector<std::string>{
                              "conflict_ai_resolve_requested {file_extension=, hunk_count=3, operation=merge}",
                              "conflict_ai_resolve_completed {all_resolved=false, avg_confidence=0.71, "
                              "file_extension=, hunk_count=3, low_confidence_count=2, operation=merge, "
                              "resolved_count=4}",
                          }));
}

TEST(ConflictAutoResolveFlowTest, NoAnswersLeaveEveryBlockOpenWithoutSuggestions) {
    FlowScratch f("f");
    const Outcome outcome = f.run();
    ASSERT_EQ(outcome.kind(), Outcome::Case::partial);
    // With nothing answered, each open block still has its place in the list, as an empty entry.
    // The average in the event is reported as 0 although there are no answers to divide by.
    EXPECT_EQ(outcome.summary(), (ConflictResolveSummary{3, 0, 3, {std::nullopt, std::nullopt, std::nullopt}}));
    EXPECT_EQ(f.s.fixture.read("f"), f.original);
    EXPECT_NE(f.s.unmerged(), "");
    EXPECT_EQ(f.events()[1],
              "conflict_ai_resolve_completed {all_resolved=false, avg_confidence=0, file_extension=, hunk_count=3, "
              "low_confidence_count=0, operation=merge, resolved_count=0}");
}

TEST(ConflictAutoResolveFlowTest, AFailedRequestChangesNothingAndIsReported) {
    FlowScratch f("f");
    const std::string index = f.s.index();
    f.transport->failure = std::make_exception_ptr(std::runtime_error("network down"));

    const Outcome outcome = f.run();
    ASSERT_EQ(outcome.kind(), Outcome::Case::failed);
    // The transport's own exception reaches the caller with its type kept.
    EXPECT_THROW(std::rethrow_exception(outcome.error()), std::runtime_error);
    EXPECT_EQ(f.s.fixture.read("f"), f.original);
    EXPECT_EQ(f.s.index(), index);
    EXPECT_EQ(f.events(), (std::vector<std::string>{
                              "conflict_ai_resolve_requested {file_extension=, hunk_count=3, operation=merge}",
                              "conflict_ai_resolve_failed {error_type=network_down, operation=merge}",
                          }));
}

TEST(ConflictAutoResolveFlowTest, ASaveThatFailsAfterTheCompletedEventReportsBoth) {
    FlowScratch f("f");
    f.transport->response.resolutions = {
        Answer{1, "two both", "", 0.9, {}},
        Answer{2, "nine both", "", 0.9, {}},
        Answer{3, "sixteen both", "", 0.9, {}},
    };
    // Another git holds the index: the file is written, staging fails.
    std::ofstream(f.s.fixture.repo() / ".git" / "index.lock") << "";

    const Outcome outcome = f.run();
    ASSERT_EQ(outcome.kind(), Outcome::Case::failed);
    EXPECT_THROW(std::rethrow_exception(outcome.error()), kelvane::GitError);
    fs::remove(f.s.fixture.repo() / ".git" / "index.lock");
    EXPECT_NE(f.s.unmerged(), "");
    const auto events = f.events();
    ASSERT_EQ(events.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The rest of the failed event is left open, as its error type depends on what git reports.
    EXPECT_EQ(events[1].rfind("conflict_ai_resolve_completed {all_resolved=true", 0), 0u) << events[1];
    EXPECT_EQ(events[2].rfind("conflict_ai_resolve_failed {error_type=", 0), 0u) << events[2];
    EXPECT_EQ(f.s.analytics.count("conflict_resolution_saved"), 0);
}

TEST(ConflictAutoResolveFlowTest, ACancelledRequestEndsCancelledWithoutAFailure) {
    FlowScratch f("f");
    f.transport->response.resolutions = {Answer{1, "two both", "", 0.9, {}}};
    ManualEvent hold;
    f.transport->hold = &hold;
    base::CancellationToken token;

    // Built here and kept in a local, because the test has to cancel while the task is still
    // running.
    const ConflictAutoResolveFlow flow(f.resolver, f.s.analytics, f.s.loader());
    auto run = flow.run(f.session, token);
    ASSERT_TRUE(processEventsUntil([&] { return f.transport->bodies.size() == 1; }));
    EXPECT_TRUE(f.resolver.isLoading());
    // Cancelled before the hold is released, so the request finds the token cancelled as soon as
    // it resumes. In the other order it could go on to return its answer.
    token.cancel();
    hold.set();

    EXPECT_EQ(waitForTask(std::move(run)).kind(), Outcome::Case::cancelled);
    EXPECT_FALSE(f.resolver.isLoading());
    EXPECT_EQ(f.s.fixture.read("f"), f.original);
    // A cancelled request leaves the requested event alone in the log, with neither a completed
    // nor a failed event to follow it.
    EXPECT_EQ(f.events(), (std::vector<std::string>{
                              "conflict_ai_resolve_requested {file_extension=, hunk_count=3, operation=merge}",
                          }));
}

TEST(ConflictAutoResolveFlowTest, AFileChangedOnDiskWhileTheModelAnsweredIsNotWritten) {
    struct Case {
        std::string label;
        std::vector<Answer> answers;
    };
    // The two cases lead to the two ways of writing: a full set of answers ends in saving and
    // staging, a partial one in writing the file for review. Both have to notice the change on
    // disk.
    const std::vector<Case> cases = {
        {"every block answered: a save",
         {Answer{1, "two both", "", 0.9, {}}, Answer{2, "nine both", "", 0.9, {}},
          Answer{3, "sixteen both", "", 0.9, {}}}},
        {"one block answered: a write for review", {Answer{2, "nine both", "", 0.9, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FlowScratch f("f");
        f.transport->response.resolutions = c.answers;
        ManualEvent hold;
        f.transport->hold = &hold;

        const ConflictAutoResolveFlow flow(f.resolver, f.s.analytics, f.s.loader());
        auto run = flow.run(f.session, base::CancellationToken());
        ASSERT_TRUE(processEventsUntil([&] { return f.transport->bodies.size() == 1; }));
        // The user resolves the first block by hand while the answer is on its way.
        const std::string byHand = mergedText("two by hand\n", markers("nine"), markers("sixteen"));
        f.s.fixture.write("f", byHand);
        // Read after the edit by hand and before the answer is released, so a difference later on
        // can only come from the flow.
        const std::string index = f.s.index();
        hold.set();

        const Outcome outcome = waitForTask(std::move(run));
        EXPECT_EQ(outcome.kind(), Outcome::Case::failed);
        // The user's text must survive whole: the first block as resolved by hand and the other
        // two with their markers, even where the model had an answer for them.
        EXPECT_EQ(f.s.fixture.read("f"), byHand);
        EXPECT_EQ(f.s.index(), index);
        EXPECT_EQ(f.s.analytics.count("conflict_resolution_saved"), 0);
    }
}
