// The commit composer over the scripted engine and a fake generator: the
// one-line title, what a commit sends and keeps, requests while one runs, the
// operation steps it offers, the stash prefill, the generation's sign-in,
// failures and analytics, and the reveal timeline on a manual clock.
#include "Features/WorkingTree/CommitSectionViewModel.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/CommitGenerator/CommitMessageGenerationError.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/GeneratedText/GeneratedTextReveal.h"
#include <kelvane/GitCommand/GitError.h>
#include <wirehaul/Service/NetworkError.h>
#include "Support/FakeCommitMessageGenerator.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace commit_section_view_model_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::FakeCommitMessageGenerator;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using namespace std::chrono_literals;

namespace {

struct World : nemora::testing::SessionWorld {
    int signInSheets = 0;
    int authenticationRequests = 0;
    SignInPrompt prompt{auth};
    std::shared_ptr<FakeCommitMessageGenerator> generator = std::make_shared<FakeCommitMessageGenerator>();
    int verbosity = 2;
    std::unique_ptr<CommitSectionViewModel> model;

    // What the engine was asked to commit, in order.
    std::mutex commitsMutex;
    std::vector<std::string> commits;

    World() : SessionWorld([this] { ++authenticationRequests; }) {
        QObject::connect(&prompt, &SignInPrompt::signInRequested, [this] { ++signInSheets; });
        session.setSignInPrompt(&prompt);
        model = std::make_unique<CommitSectionViewModel>(session, generator, [this] { return verbosity; }, clock);
        fake->on(&Protocol::commit).answers([this](const std::string& message) {
            std::lock_guard lock(commitsMutex);
            commits.push_back(message);
        });
        fake->on(&Protocol::getRawStagedDiff).returns("diff --git a/a.txt b/a.txt\n+new\n");
    }
    ~World() {
        model.reset();
        session.shutdown();
    }

    void stagedFiles(const std::vector<std::string>& paths) {
        kelvane::WorkingTreeStatus::Files status;
        for (const auto& p : paths) status.insertOrAssign(p, WorkingTreeFile(p, GitChangeType::modified(), std::nullopt));
        fake->on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(status)));
        waitForTask(session.context().workingTreeManager().loadWorkingTree());
    }

    // `betweenSteps`: a sequence whose stopped step was committed outside, so
    // git keeps no head file of a stopped step.
    void operation(std::optional<ConflictOperation> operation, bool canContinue, bool betweenSteps = false) {
        fake->on(&Protocol::conflictOperation).returns(operation);
        fake->on(&Protocol::theirsCommitHash)
            .returns(betweenSteps ? std::nullopt : std::optional<std::string>("c0ffee"));
        auto& conflicts = session.context().conflictManager();
        waitForTask(conflicts.refreshConflictState());
        conflicts.setCanContinue(canContinue);
    }

    void generate(AnalyticsSource source = AnalyticsSource::button) {
        waitForTask(model->generateCommitMessage(source));
    }

    std::vector<QString> eventNames() const {
        std::vector<QString> names;
        for (const auto& event : analytics.events()) names.push_back(event.name);
        return names;
    }
};

const QString started = QStringLiteral("commit_message_generation_started");
const QString completed = QStringLiteral("commit_message_generation_completed");
const QString failed = QStringLiteral("commit_message_generation_failed");

QVariant property(const nemora::testing::RecordingAnalyticsReporter::Event& event, const char* key) {
    const auto value = event.properties.value(QString::fromLatin1(key));
    return value ? value->primitiveValue() : QVariant();
}

// The opacities and overlays as one comparable value.
struct RevealState {
    bool revealing;
    double field, titleOverlay, bodyOverlay;
    std::optional<QString> revealedTitle, revealedBody;
    friend bool operator==(const RevealState&, const RevealState&) = default;
};

// `field` is the editors' opacity while a reveal runs; outside one they
// follow their own text, so an idle state reads 1.
RevealState revealState(const CommitSectionViewModel& model) {
    const bool revealing = model.isRevealingGeneratedContent();
    return {revealing, revealing ? model.commitMessageFieldOpacity() : 1.0, model.commitMessageRevealOpacity(),
            model.commitBodyRevealOpacity(), model.revealedCommitMessage(), model.revealedCommitBody()};
}

const RevealState idle{false, 1, 0, 1, std::nullopt, std::nullopt};

std::ostream& operator<<(std::ostream& out, const RevealState& s) {
    return out << "revealing " << s.revealing << " field " << s.field << " title " << s.titleOverlay << " body "
               << s.bodyOverlay << " texts " << s.revealedTitle.value_or("-").toStdString() << " / "
               << s.revealedBody.value_or("-").toStdString();
}

// ---------------------------------------------------------------- composition

TEST(CommitSectionViewModelTest, TheTitleIsKeptOnOneLine) {
    World w;
    struct Case {
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {"Fix\n\nparser", "Fix parser"},
        {"  Fix   the  parser  ", "Fix   the  parser"},
        {"one\r\ntwo\u2028three\u2029four\vfive\fsix\u0085seven", "one two three four five six seven"},
        {" \n \n\t", ""},
    };
    for (const auto& c : cases) {
        w.model->setCommitMessage("something");
        w.model->setCommitMessage(c.typed);
        EXPECT_EQ(w.model->commitMessage(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(w.model->isCommitMessageEmpty(), c.stored.isEmpty()) << c.typed.toStdString();
    }
}

TEST(CommitSectionViewModelTest, TypingSignalsEmptinessOnlyWhenItChanges) {
    World w;
    QSignalSpy emptiness(w.model.get(), &CommitSectionViewModel::isCommitMessageEmptyChanged);
    QSignalSpy titles(w.model.get(), &CommitSectionViewModel::commitMessageChanged);
    for (const char* typed : {"F", "Fi", "Fix", "Fix ", "", " ", "x"}) w.model->setCommitMessage(typed);

    // "Fix " stores "Fix" again, " " stores "" again: no change at all.
    EXPECT_EQ(titles.count(), 5);
    EXPECT_EQ(emptiness.count(), 3);
    EXPECT_FALSE(w.model->isCommitMessageEmpty());
}

TEST(CommitSectionViewModelTest, TheCommitSendsTheTitleAndTheBodyAsTyped) {
    struct Case {
        QString title, body;
        std::string sent;
    };
    const Case cases[] = {
        {"Fix parser", "", "Fix parser"},
        {"Fix parser", "Details\nmore", "Fix parser\n\nDetails\nmore"},
        // The body is not trimmed: spaces alone still make a body.
        {"Fix parser", "  ", "Fix parser\n\n  "},
    };
    for (const auto& c : cases) {
        World w;
        int started = 0;
        int failures = 0;
        QObject::connect(w.model.get(), &CommitComposing::commitStarted, [&] { ++started; });
        QObject::connect(w.model.get(), &CommitComposing::commitFailed, [&] { ++failures; });
        w.model->setCommitMessage(c.title);
        w.model->setCommitBody(c.body);

        waitForTask(w.model->commit(AnalyticsSource::keyboardShortcut));

        EXPECT_EQ(w.commits, std::vector<std::string>{c.sent});
        EXPECT_EQ(started, 1);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(w.model->commitMessage(), "");
        EXPECT_EQ(w.model->commitBody(), "");
        EXPECT_EQ(w.fake->callCount(&Protocol::push), 0u);
        const auto event = w.analytics.last("git_operation_started");
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(property(*event, "source").toString(), "keyboard_shortcut");
    }
}

TEST(CommitSectionViewModelTest, AnEmptyTitleCommitsNothing) {
    World w;
    int started = 0;
    QObject::connect(w.model.get(), &CommitComposing::commitStarted, [&] { ++started; });
    w.model->setCommitBody("A body without a title");

    waitForTask(w.model->commitAndPush(AnalyticsSource::button));

    EXPECT_EQ(started, 0);
    EXPECT_EQ(w.fake->callCount(&Protocol::commit), 0u);
    EXPECT_EQ(w.fake->callCount(&Protocol::push), 0u);
    EXPECT_EQ(w.model->commitBody(), "A body without a title");
}

TEST(CommitSectionViewModelTest, AFailedCommitKeepsTheMessageCallsBackAndDoesNotPush) {
    World w;
    w.fake->on(&Protocol::commit).throws(GitError::commitFailed());
    std::vector<std::string> calls;
    QObject::connect(w.model.get(), &CommitComposing::commitStarted, [&] { calls.push_back("started"); });
    QObject::connect(w.model.get(), &CommitComposing::commitFailed, [&] { calls.push_back("failed"); });
    w.model->setCommitMessage("Fix parser");
    w.model->setCommitBody("Details");

    waitForTask(w.model->commitAndPush(AnalyticsSource::button));

    EXPECT_EQ(calls, (std::vector<std::string>{"started", "failed"}));
    EXPECT_EQ(w.model->commitMessage(), "Fix parser");
    EXPECT_EQ(w.model->commitBody(), "Details");
    EXPECT_EQ(w.fake->callCount(&Protocol::push), 0u);
    // The action road shows the failure, once.
    EXPECT_EQ(w.alerts.shownCount(), 1);
}

// Whatever the entry point, a request while git still commits is dropped:
// let through, it would find nothing staged and run the failure path.
TEST(CommitSectionViewModelTest, RequestsWhileACommitRunsAreIgnored) {
    World w;
    std::vector<std::string> calls;
    QObject::connect(w.model.get(), &CommitComposing::commitStarted, [&] { calls.push_back("started"); });
    QObject::connect(w.model.get(), &CommitComposing::commitFailed, [&] { calls.push_back("failed"); });
    w.model->setCommitMessage("Fix parser");
    auto held = w.fake->hold(&Protocol::commit);
    auto first = w.model->commit(AnalyticsSource::button);
    ASSERT_TRUE(held.waitUntilEntered());

    waitForTask(w.model->commit(AnalyticsSource::button));
    waitForTask(w.model->commitAndPush(AnalyticsSource::keyboardShortcut));
    EXPECT_EQ(w.model->commitMessage(), "Fix parser") << "untouched until the first one ends";

    held.release();
    waitForTask(std::move(first));
    EXPECT_EQ(w.commits, std::vector<std::string>{"Fix parser"});
    EXPECT_EQ(calls, std::vector<std::string>{"started"});
    EXPECT_EQ(w.alerts.shownCount(), 0);
    EXPECT_EQ(w.fake->callCount(&Protocol::push), 0u);

    // Done or failed, the next request commits again.
    w.fake->on(&Protocol::commit).throwsOnce(GitError::commitFailed());
    for (const char* title : {"Refused", "Second"}) {
        w.model->setCommitMessage(title);
        waitForTask(w.model->commit(AnalyticsSource::button));
    }
    EXPECT_EQ(w.fake->callCount(&Protocol::commit), 3u);
    EXPECT_EQ(w.commits, (std::vector<std::string>{"Fix parser", "Second"}));
}

// ---------------------------------------------------------- operation steps

TEST(CommitSectionViewModelTest, OffersContinueSkipAndAbortByOperationAndState) {
    struct Case {
        std::optional<ConflictOperation> operation;
        bool canContinue;
        std::vector<std::string> staged;
        bool batchOffersContinue;
        bool commitUI, canContinueStop, showsSkip, showsContinue;
        bool betweenSteps = false;
    };
    using Op = ConflictOperation;
    const Case cases[] = {
        {std::nullopt, false, {}, false, true, false, false, true},
        // A merge never offers skip, stopped or resolved.
        {Op::merge, false, {}, false, false, false, false, true},
        {Op::merge, true, {}, false, false, true, false, true},
        // Resolved with nothing staged: continuing would be an empty commit.
        {Op::rebase, true, {}, false, false, false, true, true},
        {Op::rebase, true, {"a.txt"}, false, false, true, false, true},
        {Op::rebase, false, {"a.txt"}, false, false, false, true, true},
        {Op::cherryPick, true, {}, false, false, false, true, true},
        {Op::cherryPick, false, {}, false, false, false, true, true},
        {Op::revert, true, {"a.txt"}, false, false, true, false, true},
        {Op::revert, true, {}, false, false, false, true, true},
        // The finished batch sheet offers continue itself.
        {Op::merge, true, {"a.txt"}, true, false, true, false, false},
        // A sequence between steps: nothing stopped to skip, continue does the rest.
        {Op::cherryPick, true, {}, false, false, true, false, true, true},
        {Op::revert, true, {}, false, false, true, false, true, true},
    };
    for (const auto& c : cases) {
        World w;
        w.stagedFiles(c.staged);
        w.operation(c.operation, c.canContinue, c.betweenSteps);
        ConflictBatchResolveProgress progress;
        if (c.batchOffersContinue) {
            progress.finish(ConflictBatchResolveProgress::Finish::needsAttention);
            w.session.uiState().setBatchResolve(&progress);
        }
        const std::string label = (c.operation ? std::to_string(static_cast<int>(*c.operation)) : "none") +
                                  " continue " + std::to_string(c.canContinue) + " staged " +
                                  std::to_string(c.staged.size()) + (c.betweenSteps ? " between steps" : "");
        EXPECT_EQ(w.model->showCommitUI(), c.commitUI) << label;
        EXPECT_EQ(w.model->canContinueStop(), c.canContinueStop) << label;
        EXPECT_EQ(w.model->showsSkipOperation(), c.showsSkip) << label;
        EXPECT_EQ(w.model->showsContinueOperation(), c.showsContinue) << label;
        EXPECT_EQ(w.model->stagedCount(), static_cast<int>(c.staged.size())) << label;
    }
}

TEST(CommitSectionViewModelTest, TheOfferFollowsTheRepositoryAsItChanges) {
    World w;
    QSignalSpy changes(w.model.get(), &CommitSectionViewModel::repositoryStateChanged);
    w.operation(ConflictOperation::rebase, false);
    EXPECT_GE(changes.count(), 1);
    EXPECT_FALSE(w.model->showCommitUI());

    const auto before = changes.count();
    w.stagedFiles({"a.txt"});
    w.session.context().conflictManager().setCanContinue(true);
    EXPECT_GT(changes.count(), before);
    EXPECT_TRUE(w.model->canContinueStop());

    // The batch sheet appearing, then closing, is a change the bar follows.
    ConflictBatchResolveProgress progress;
    w.session.uiState().setBatchResolve(&progress);
    EXPECT_TRUE(w.model->showsContinueOperation());
    const auto beforeFinish = changes.count();
    progress.finish(ConflictBatchResolveProgress::Finish::needsAttention);
    EXPECT_GT(changes.count(), beforeFinish);
    EXPECT_FALSE(w.model->showsContinueOperation());
    const auto beforeClose = changes.count();
    progress.setIsPresented(false);
    EXPECT_GT(changes.count(), beforeClose);
    EXPECT_TRUE(w.model->showsContinueOperation());
}

TEST(CommitSectionViewModelTest, EachStepRunsItsOperationAndLeavesTheCompositionAlone) {
    using Step = QCoro::Task<void> (CommitSectionViewModel::*)(AnalyticsSource);
    struct Case {
        Step step;
        void (kelvane::ConflictWritable::*operation)();
        ConflictOperation running;
    };
    const Case cases[] = {
        {&CommitSectionViewModel::continueOperation, &Protocol::continueOperation, ConflictOperation::merge},
        {&CommitSectionViewModel::skipOperation, &Protocol::skipOperation, ConflictOperation::rebase},
        {&CommitSectionViewModel::abortOperation, &Protocol::abortOperation, ConflictOperation::cherryPick},
    };
    for (const auto& c : cases) {
        World w;
        w.operation(c.running, true);
        w.model->setCommitMessage("Resolved");
        w.model->setCommitBody("Body");

        waitForTask(((*w.model).*c.step)(AnalyticsSource::button));

        EXPECT_EQ(w.fake->callCount(c.operation), 1u);
        EXPECT_EQ(w.model->commitMessage(), "Resolved");
        EXPECT_EQ(w.model->commitBody(), "Body");
        EXPECT_EQ(w.fake->callCount(&Protocol::commit), 0u);
    }
}

TEST(CommitSectionViewModelTest, ButtonTitlesNameTheOperation) {
    struct Case {
        ConflictOperation operation;
        QString continueKey, abortKey;
    };
    const Case cases[] = {
        {ConflictOperation::merge, "workingTree.commitSection.continueMerge", "workingTree.commitSection.abortMerge"},
        {ConflictOperation::cherryPick, "workingTree.commitSection.continueCherryPick",
         "workingTree.commitSection.abortCherryPick"},
        {ConflictOperation::revert, "workingTree.commitSection.continueRevert", "workingTree.commitSection.abortRevert"},
        {ConflictOperation::rebase, "workingTree.commitSection.continueRebase", "workingTree.commitSection.abortRebase"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommitSectionViewModel::continueButtonTitle(c.operation), c.continueKey);
        EXPECT_EQ(CommitSectionViewModel::abortButtonTitle(c.operation), c.abortKey);
        // Keys the table lacks would show as keys.
        EXPECT_NE(Localized(c.continueKey), c.continueKey);
        EXPECT_NE(Localized(c.abortKey), c.abortKey);
    }
}

TEST(CommitSectionViewModelTest, PrefillsTheTitleAfterAStashConflict) {
    struct Case {
        bool isStashConflict;
        QString typed;
        std::optional<QString> stashMessage;
        QString title;
    };
    const QString generic = Localized("contextMenu.stash.apply");
    ASSERT_NE(generic, "contextMenu.stash.apply");
    const Case cases[] = {
        {false, "", QString("abc1234 WIP parser"), ""},
        {true, "Mine", QString("abc1234 WIP parser"), "Mine"},
        {true, "", QString("abc1234 WIP parser"), "WIP parser"},
        {true, "", QString("WIP on main: abc1234 parser"), "WIP on main: abc1234 parser"},
        {true, "", QString("abc1234 two\nlines"), "two lines"},
        {true, "", std::nullopt, generic},
    };
    for (const auto& c : cases) {
        World w;
        w.model->setCommitMessage(c.typed);
        w.model->prepopulateForStashConflictIfNeeded(c.isStashConflict, c.stashMessage);
        EXPECT_EQ(w.model->commitMessage(), c.title) << c.stashMessage.value_or("-").toStdString();
    }
}

// An undone commit's message comes back into empty fields, title and body
// apart; what is being written is never replaced. Its redo empties the fields
// only while they still hold that message.
TEST(CommitSectionViewModelTest, AnUndoneCommitsMessageComesBackAndItsRedoTakesItAway) {
    struct Case {
        QString typed;
        QString returned;
        QString title;
        QString body;
    };
    const Case cases[] = {
        {"", "Title\n\nBody\nmore", "Title", "Body\nmore"},
        {"", "Only a title", "Only a title", ""},
        {"Mine", "Title\n\nBody", "Mine", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returned.toStdString());
        World w;
        w.model->setCommitMessage(c.typed);
        CommitManager& commits = w.session.context().commitManager();
        emit commits.commitMessageReturned(c.returned);
        EXPECT_EQ(w.model->commitMessage(), c.title);
        EXPECT_EQ(w.model->commitBody(), c.body);
        emit commits.commitMessageReused(c.returned);
        EXPECT_EQ(w.model->commitMessage(), c.typed.isEmpty() ? QString() : c.typed);
    }
}

// ----------------------------------------------------------------- generation

TEST(CommitSectionViewModelTest, SignedOutAsksForSignInAndRetriesOnceWithTheFirstSource) {
    World w;
    w.auth.signedIn = false;
    w.generate(AnalyticsSource::keyboardShortcut);

    EXPECT_EQ(w.signInSheets, 1);
    EXPECT_TRUE(w.prompt.isPresented());
    EXPECT_NE(w.prompt.reason(), "workingTree.commitSection.signInToGenerate");
    EXPECT_EQ(w.prompt.provider(), std::nullopt);
    EXPECT_TRUE(w.analytics.events().empty());
    EXPECT_TRUE(w.generator->requests.empty());

    w.auth.setSignedIn(true);
    ASSERT_TRUE(processEventsUntil([&] { return w.model->commitMessage() == "Generated title"; }));
    drainEvents();
    emit w.auth.isAuthenticatedChanged();
    drainEvents();

    EXPECT_EQ(w.generator->requests.size(), 1u);
    const auto event = w.analytics.last(started);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(property(*event, "source").toString(), "keyboard_shortcut");
}

TEST(CommitSectionViewModelTest, DismissingTheSignInDropsTheRetry) {
    World w;
    w.auth.signedIn = false;
    w.model->setCommitMessage("Typed");
    w.generate();
    w.prompt.dismiss();
    w.auth.setSignedIn(true);
    drainEvents();

    EXPECT_TRUE(w.generator->requests.empty());
    EXPECT_TRUE(w.analytics.events().empty());
    EXPECT_EQ(w.model->commitMessage(), "Typed");
}

TEST(CommitSectionViewModelTest, ARetryForAModelThatIsGoneDoesNothing) {
    World w;
    w.auth.signedIn = false;
    w.generate();
    w.model.reset();
    w.auth.setSignedIn(true);
    drainEvents();
    EXPECT_TRUE(w.generator->requests.empty());
}

TEST(CommitSectionViewModelTest, AnEmptyStagedDiffOnlyTracksEmptyDiff) {
    for (const char* diff : {"", " \n\t\n"}) {
        World w;
        w.fake->on(&Protocol::getRawStagedDiff).returns(diff);
        w.model->setCommitMessage("Typed");
        w.model->setCommitBody("Body");
        w.generate();

        EXPECT_EQ(w.eventNames(), (std::vector<QString>{started, failed}));
        EXPECT_EQ(property(*w.analytics.last(failed), "error_type").toString(), "empty_diff");
        EXPECT_TRUE(w.generator->requests.empty());
        EXPECT_EQ(w.alerts.shownCount(), 0);
        EXPECT_EQ(w.model->commitMessage(), "Typed");
        EXPECT_EQ(w.model->commitBody(), "Body");
    }
}

TEST(CommitSectionViewModelTest, ARequestCarriesTheUntrimmedDiffAndTheVerbosityOfTheMoment) {
    World w;
    w.fake->on(&Protocol::getRawStagedDiff).returns("\n diff text \n");
    w.stagedFiles({"a.txt", "b.txt"});
    w.verbosity = 3;
    w.generate();

    ASSERT_EQ(w.generator->requests.size(), 1u);
    const auto& request = w.generator->requests.front();
    EXPECT_EQ(request.diff, "\n diff text \n");
    EXPECT_EQ(request.verbosity, 3);
    // Nothing loaded: no branch, no recent titles.
    EXPECT_EQ(request.branch, std::nullopt);
    EXPECT_TRUE(request.recentMessages.isEmpty());
    EXPECT_EQ(property(*w.analytics.last(started), "staged_file_count").toLongLong(), 2);
}

TEST(CommitSectionViewModelTest, CompletionIsTimedOnTheClockFromTheStart) {
    struct Case {
        CommitMessage answer;
        bool hasBody;
    };
    const Case cases[] = {
        {{"Title", "Body"}, true},
        {{"Title", ""}, false},
        {{"Title", " \n "}, false},
    };
    for (const auto& c : cases) {
        World w;
        w.generator->answer = c.answer;
        w.generator->hold();
        auto generation = w.model->generateCommitMessage(AnalyticsSource::button);
        ASSERT_TRUE(processEventsUntil([&] { return w.generator->isHeld(); }));
        w.clock.advance(1234ms);
        w.generator->release();
        waitForTask(std::move(generation));

        EXPECT_EQ(w.eventNames(), (std::vector<QString>{started, completed}));
        const auto event = w.analytics.last(completed);
        EXPECT_EQ(property(*event, "duration_ms").toLongLong(), 1234);
        EXPECT_EQ(property(*event, "has_body").toBool(), c.hasBody);
    }
}

TEST(CommitSectionViewModelTest, ASecondStartWhileARequestIsInFlightDoesNothing) {
    World w;
    w.generator->hold();
    auto first = w.model->generateCommitMessage(AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return w.generator->isHeld(); }));
    EXPECT_TRUE(w.model->isResponding());
    const auto eventsBefore = w.analytics.events().size();

    w.generate();

    EXPECT_EQ(w.analytics.events().size(), eventsBefore);
    EXPECT_EQ(w.generator->requests.size(), 1u);
    w.generator->release();
    waitForTask(std::move(first));
    EXPECT_FALSE(w.model->isResponding());
}

TEST(CommitSectionViewModelTest, WaitingHidesOnlyEmptyEditors) {
    World w;
    w.generator->hold();
    w.model->setCommitMessage("Old title");
    auto generation = w.model->generateCommitMessage(AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return w.generator->isHeld(); }));

    EXPECT_EQ(w.model->commitMessage(), "");
    EXPECT_EQ(w.model->commitMessageFieldOpacity(), 0);
    EXPECT_EQ(w.model->commitBodyFieldOpacity(), 0);
    w.model->setCommitBody("typing");
    EXPECT_EQ(w.model->commitBodyFieldOpacity(), 1);

    w.generator->release();
    waitForTask(std::move(generation));
    // The answer replaces what was typed while waiting.
    EXPECT_EQ(w.model->commitBody(), "Generated body");
}

TEST(CommitSectionViewModelTest, AFailedRequestRestoresWhatWasTypedUnlessTypedMeanwhile) {
    struct Case {
        std::optional<QString> titleTypedWhileWaiting;
        std::optional<QString> bodyTypedWhileWaiting;
        QString title, body;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Old title", "Old body"},
        {QString("New title"), std::nullopt, "New title", "Old body"},
        {std::nullopt, QString("New body"), "Old title", "New body"},
        {QString("New title"), QString("New body"), "New title", "New body"},
    };
    for (const auto& c : cases) {
        World w;
        w.generator->failure = std::make_exception_ptr(wirehaul::NetworkError::badServerResponse(wirehaul::HTTP::StatusCode::internalServerError, ""));
        w.generator->hold();
        w.model->setCommitMessage("Old title");
        w.model->setCommitBody("Old body");
        auto generation = w.model->generateCommitMessage(AnalyticsSource::button);
        ASSERT_TRUE(processEventsUntil([&] { return w.generator->isHeld(); }));
        if (c.titleTypedWhileWaiting) w.model->setCommitMessage(*c.titleTypedWhileWaiting);
        if (c.bodyTypedWhileWaiting) w.model->setCommitBody(*c.bodyTypedWhileWaiting);
        w.generator->release();
        waitForTask(std::move(generation));

        EXPECT_EQ(w.model->commitMessage(), c.title);
        EXPECT_EQ(w.model->commitBody(), c.body);
    }
}

TEST(CommitSectionViewModelTest, FailuresAreTrackedAndRoutedByKind) {
    const auto refusal = std::make_exception_ptr(CommitMessageGenerationError::authenticationRequired());
    const auto serverError = std::make_exception_ptr(wirehaul::NetworkError::badServerResponse(wirehaul::HTTP::StatusCode::internalServerError, ""));
    const auto cancelled = std::make_exception_ptr(base::CancellationError());
    const auto readFailure = std::make_exception_ptr(GitError::diffFailed());
    struct Case {
        const char* name;
        std::exception_ptr requestError;
        std::exception_ptr diffError;
        bool tracked;
        int alerts;
        int authenticationRequests;
        QString title;  // what the title shows afterwards
    };
    const Case cases[] = {
        {"account refused", refusal, nullptr, true, 0, 1, "Typed"},
        {"server error", serverError, nullptr, true, 1, 0, "Typed"},
        {"diff read failed", nullptr, readFailure, true, 1, 0, "Typed"},
        // Cancelled: nothing at all, not even an event.
        {"cancelled", cancelled, nullptr, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        World w;
        w.generator->failure = c.requestError;
        if (c.diffError) w.fake->on(&Protocol::getRawStagedDiff).throws(GitError::diffFailed());
        w.model->setCommitMessage("Typed");
        w.generate();

        const auto error = c.requestError ? c.requestError : c.diffError;
        if (c.tracked) {
            EXPECT_EQ(w.eventNames(), (std::vector<QString>{started, failed})) << c.name;
            EXPECT_EQ(property(*w.analytics.last(failed), "error_type").toString(), analyticsType(error)) << c.name;
        } else {
            EXPECT_EQ(w.eventNames(), std::vector<QString>{started}) << c.name;
        }
        EXPECT_EQ(w.alerts.shownCount(), c.alerts) << c.name;
        EXPECT_EQ(w.authenticationRequests, c.authenticationRequests) << c.name;
        EXPECT_EQ(w.signInSheets, 0) << c.name;
        EXPECT_EQ(w.model->commitMessage(), c.title) << c.name;
    }
}

// ------------------------------------------------------------------- reveal

TEST(CommitSectionViewModelTest, TheRevealHandsOffAfterItsDurationAndResets199msLater) {
    const QString twentyLines = QString(20 * 58, QChar('x'));
    struct Case {
        QString body;
        double duration;
        Clock::Duration handoff;
    };
    const Case cases[] = {
        {"one\ntwo\nthree", 0.7, 820ms},
        {twentyLines, 1.218, 1338ms},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GeneratedTextReveal::duration(c.body), c.duration, 1e-9);
        World w;
        w.generator->answer = {"Fix\nparser", c.body};
        w.generate();

        // Revealing: the editors already hold the answer, hidden behind it.
        EXPECT_EQ(revealState(*w.model), (RevealState{true, 0, 1, 1, QString("Fix parser"), c.body}));
        EXPECT_EQ(w.model->opacityAnimation().duration, 220ms);
        EXPECT_EQ(w.model->commitMessage(), "Fix parser");
        EXPECT_EQ(w.model->commitBody(), c.body);
        EXPECT_EQ(w.model->commitMessageFieldOpacity(), 0);

        w.clock.advance(c.handoff - 1ms);
        EXPECT_EQ(w.model->commitMessageFieldOpacity(), 0) << c.handoff.count();
        w.clock.advance(1ms);
        EXPECT_EQ(revealState(*w.model), (RevealState{true, 1, 0, 0, QString("Fix parser"), c.body}));
        EXPECT_EQ(w.model->opacityAnimation().duration, 180ms);

        w.clock.advance(198ms);
        EXPECT_TRUE(w.model->isRevealingGeneratedContent());
        w.clock.advance(1ms);
        EXPECT_EQ(revealState(*w.model), (RevealState{false, 1, 0, 0, std::nullopt, std::nullopt}));
        EXPECT_EQ(w.model->commitMessageFieldOpacity(), 1);
        EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    }
}

TEST(CommitSectionViewModelTest, AnAnswerWithoutBodyIsAppliedAtOnce) {
    for (const char* body : {"", "  \n "}) {
        World w;
        w.generator->answer = {"Title only", body};
        w.generate();
        EXPECT_EQ(revealState(*w.model), idle);
        EXPECT_EQ(w.model->commitMessage(), "Title only");
        EXPECT_EQ(w.model->commitBody(), body);
        EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
    }
}

TEST(CommitSectionViewModelTest, AnAnswerWithoutTitleRevealsTheBodyOnly) {
    World w;
    w.generator->answer = {"", "Body"};
    w.generate();
    EXPECT_EQ(revealState(*w.model), (RevealState{true, 0, 0, 1, std::nullopt, QString("Body")}));
    EXPECT_EQ(w.model->commitMessage(), "");
    EXPECT_TRUE(w.model->isCommitMessageEmpty());
}

TEST(CommitSectionViewModelTest, AtTheHandOffOnlyUntouchedEditorsTakeTheAnswerAgain) {
    World w;
    w.generator->answer = {"Generated title", "Generated body"};
    w.generate();
    // During the reveal: the title is typed over, the body emptied back to
    // what it held when the answer arrived.
    w.model->setCommitMessage("Mine");
    w.model->setCommitBody("");
    w.clock.advance(820ms);

    EXPECT_EQ(w.model->commitMessage(), "Mine");
    EXPECT_EQ(w.model->commitBody(), "Generated body");
}

TEST(CommitSectionViewModelTest, ANewAnswerCancelsTheRunningTimeline) {
    World w;
    w.generator->answer = {"First", "First body"};
    w.generate();
    w.clock.advance(500ms);
    w.generator->answer = {"Second", "Second body"};
    w.generate();

    // The first timeline's hand-off would fall here.
    w.clock.advance(320ms);
    EXPECT_EQ(w.model->commitMessageFieldOpacity(), 0);
    EXPECT_EQ(w.model->revealedCommitMessage(), "Second");
    w.clock.advance(499ms);
    EXPECT_EQ(w.model->commitMessageFieldOpacity(), 0);
    w.clock.advance(1ms);
    EXPECT_EQ(w.model->commitMessageFieldOpacity(), 1);
    w.clock.advance(199ms);
    EXPECT_EQ(revealState(*w.model), (RevealState{false, 1, 0, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(w.model->commitMessage(), "Second");
}

TEST(CommitSectionViewModelTest, ClearingReachesIdleFromEveryState) {
    // Milliseconds after the answer: revealing, handing off, after the reset.
    for (const auto after : {0ms, 820ms, 1019ms}) {
        World w;
        w.generate();
        w.clock.advance(after);
        w.model->clearComposition();
        EXPECT_EQ(revealState(*w.model), idle) << after.count();
        EXPECT_EQ(w.model->commitMessage(), "");
        EXPECT_EQ(w.model->commitBody(), "");
        w.clock.advance(2s);
        EXPECT_EQ(revealState(*w.model), idle) << after.count();
    }
    // And while the request is still out.
    World w;
    w.generator->hold();
    auto generation = w.model->generateCommitMessage(AnalyticsSource::button);
    ASSERT_TRUE(processEventsUntil([&] { return w.generator->isHeld(); }));
    w.model->clearComposition();
    EXPECT_EQ(revealState(*w.model), idle);
    w.generator->release();
    waitForTask(std::move(generation));
}

TEST(CommitSectionViewModelTest, CommittingDuringTheHandOffClearsTheRevealAtOnce) {
    World w;
    w.generate();
    w.clock.advance(820ms);
    ASSERT_TRUE(w.model->isRevealingGeneratedContent());

    waitForTask(w.model->commit(AnalyticsSource::button));

    EXPECT_EQ(w.commits, std::vector<std::string>{"Generated title\n\nGenerated body"});
    EXPECT_EQ(revealState(*w.model), idle);
    w.clock.advance(1s);
    EXPECT_EQ(revealState(*w.model), idle);
}

TEST(CommitSectionViewModelTest, ACancelledRevealStaysWhereItWasWithTheTextInTheEditors) {
    World w;
    w.generate();
    w.model->cancelReveal();
    w.clock.advance(2s);

    EXPECT_EQ(revealState(*w.model), (RevealState{true, 0, 1, 1, QString("Generated title"), QString("Generated body")}));
    EXPECT_EQ(w.model->commitMessage(), "Generated title");
    w.model->clearComposition();
    EXPECT_EQ(revealState(*w.model), idle);
}

TEST(CommitSectionViewModelTest, AModelGoneDuringTheRevealLeavesNothingBehind) {
    World w;
    w.generate();
    w.model.reset();
    w.clock.advance(2s);
    EXPECT_EQ(w.clock.pendingTimerCount(), 0u);
}

}  // namespace

}  // namespace commit_section_view_model_tests
