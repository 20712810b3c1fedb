// Remote work with git's own credentials and no account: a local bare
// repository plays origin, as a plain path or behind a GitHub address, and an
// HTTP server that asks for credentials plays an origin that turns us away.
#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RemoteOperationsManager.h"
#include "Core/Services/Hosting/AuthenticationRequesting.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/SessionReporters.h"
#include "Support/StubServer.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace remote_work_without_account_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

constexpr auto gitHubAddress = "https://github.com/owner/repo";

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// An HTTP origin that answers everything with a Basic challenge, so git
// looks for credentials it does not have.
struct RefusingOrigin {
    RefusingOrigin() {
        stub.server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            stub.record(request);
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"origin\"");
        });
        stub.start();
    }
    std::string address() const { return stub.url("/owner/repo.git"); }
    int requestCount() { return static_cast<int>(stub.requestCount()); }

    nemora::testing::StubServer stub;
};

struct CountingSignIn final : AuthenticationRequesting {
    int requests = 0;
    void requestAuthentication(AuthenticationRequestSource) override { ++requests; }
};

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A repository on main with one commit pushed to its bare origin; nobody is
// signed in and there is no account backend.
struct NoAccount : nemora::testing::SessionReporters {
    explicit NoAccount(bool behindGitHub) {
        first = fixture.commitFile("a.txt", "one\n", "first");
        bare = fixture.pushToBareOrigin(behindGitHub ? gitHubAddress : std::string());
        auth.signedIn = false;
        auth.accountBackend = false;
    }

    void open() {
        repo = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
        ownContext = std::make_unique<RepositoryContext>(repo, fixture.repo(), auth, crashes, clock);
        context = ownContext.get();
        waitForTask(context->loadInitialData(1000));
        router = std::make_unique<RepositoryActionErrorRouter>(*context, uiState, alerts, analytics, crashes, signIn);
        selection = std::make_unique<RepositorySelectionController>(*context, uiState, analytics);
        ownActions = std::make_unique<RepositoryActions>(*context, uiState, *selection, *router, analytics, clock);
        actions = ownActions.get();
    }
    // As the window opens it: a started session, whose event router keeps
    // the lists in step with what git did. No automatic fetch unless asked.
    void openWindow(int autoFetchInterval = 0) {
        repo = std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
        session = std::make_unique<RepositorySession>(
            std::make_unique<RepositoryContext>(repo, fixture.repo(), auth, crashes, clock), alerts, analytics,
            crashes, [this] { ++signIn.requests; }, clock);
        waitForTask(session->start(1000, autoFetchInterval));
        context = &session->context();
        actions = &session->actions();
    }
    ~NoAccount() {
        if (session) session->shutdown();
    }
    RemoteOperationsManager& remote() { return context->remoteOperationsManager(); }
    RepositoryUIState& screen() { return session ? session->uiState() : uiState; }
    // The window shows what git has: the history's head, the branch's state.
    bool windowShowsHead() const { return shownHead() == rev("HEAD"); }

    std::string inOrigin(const std::string& ref) const {
        const auto result = fixture.gitIn(bare, {"rev-parse", "--verify", "-q", ref});
        return result.exitCode == 0 ? withoutLineEnd(result.out) : "";
    }
    std::string rev(const std::string& what) const { return withoutLineEnd(fixture.gitOK({"rev-parse", what})); }
    std::string shownHead() const {
        const auto& ids = context->commitManager().commitIDs();
        return ids.empty() ? "" : ids.front();
    }
    bool showsRemoteBranch(const std::string& name) const {
        const auto& branches = context->branchManager().branches();
        if (!branches) return false;
        for (const auto& ref : branches->remote) {
            if (ref.name == name) return true;
        }
        return false;
    }

    // A commit on origin's main from another clone.
    std::string commitElsewhere(const std::string& file, const std::string& content) const {
        const fs::path other = fixture.root() / "other";
        if (!fs::exists(other)) fixture.gitIn(fixture.root(), {"clone", "-q", bare.string(), other.string()});
        fixture.gitIn(other, {"pull", "-q", "--rebase"});
        std::ofstream(other / file) << content;
        fixture.gitIn(other, {"add", file});
        fixture.gitIn(other, {"commit", "-q", "-m", content});
        fixture.gitIn(other, {"push", "-q", "origin", "HEAD:main"});
        return withoutLineEnd(fixture.gitIn(other, {"rev-parse", "HEAD"}).out);
    }

    GitFixture fixture;
    fs::path bare;
    std::string first;
    CountingSignIn signIn;
    RepositoryUIState uiState;
    std::shared_ptr<kelvane::GitRepository> repo;
    std::unique_ptr<RepositoryContext> ownContext;
    std::unique_ptr<RepositoryActionErrorRouter> router;
    std::unique_ptr<RepositorySelectionController> selection;
    std::unique_ptr<RepositoryActions> ownActions;
    std::unique_ptr<RepositorySession> session;
    RepositoryContext* context = nullptr;
    RepositoryActions* actions = nullptr;
};

// A prompt program that only notes that it ran, and answers nothing.
fs::path recordingPromptProgram(const fs::path& folder, const fs::path& log) {
    const fs::path program = folder / "askpass";
    std::ofstream(program) << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\nexit 1\n";
    ::chmod(program.c_str(), 0755);
    return program;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(RemoteWorkWithoutAccountGitTest, EveryRemoteActionWorksWithGitsCredentialsAndRefreshesTheWindow) {
    for (const bool behindGitHub : {false, true}) {
        SCOPED_TRACE(behindGitHub ? "origin behind a GitHub address" : "origin at a path");
        NoAccount s(behindGitHub);
        s.fixture.gitOK({"tag", "v1"});
        s.fixture.gitOK({"push", "-q", "origin", "main:refs/heads/feature", "refs/tags/v1"});
        s.fixture.gitOK({"fetch", "-q", "origin"});
        s.openWindow();
        EXPECT_TRUE(s.remote().hasOrigin());
        // The tag lookup at open lands first, so that it cannot overwrite
        // what the tag actions below leave.
        ASSERT_TRUE(processEventsUntil([&] { return s.context->refManager().hasRemoteTag("v1"); }));

        // Fetch, then a fast-forward pull.
        const std::string gained = s.commitElsewhere("b.txt", "b\n");
        EXPECT_TRUE(waitForTask(s.actions->fetch(AnalyticsSource::toolbar)));
        EXPECT_EQ(s.rev("origin/main"), gained);
        EXPECT_TRUE(waitForTask(s.actions->pull(AnalyticsSource::toolbar)));
        EXPECT_EQ(s.rev("main"), gained);
        EXPECT_TRUE(processEventsUntil([&] { return s.windowShowsHead(); }));

        // Push, then a rewritten commit force-pushed.
        const std::string own = s.fixture.commitFile("c.txt", "c\n", "c");
        EXPECT_TRUE(waitForTask(s.actions->push(AnalyticsSource::toolbar)));
        EXPECT_EQ(s.inOrigin("refs/heads/main"), own);
        EXPECT_TRUE(processEventsUntil([&] { return s.context->branchSyncStatus() == BranchSyncStatus::synced; }));
        s.fixture.gitOK({"commit", "-q", "--amend", "-m", "c, reworded"});
        const std::string reworded = s.rev("HEAD");
        EXPECT_TRUE(waitForTask(s.actions->forcePush(AnalyticsSource::button)));
        EXPECT_EQ(s.inOrigin("refs/heads/main"), reworded);

        // Diverged: a pull is refused, then merged or rebased onto the upstream.
        for (const bool rebase : {false, true}) {
            SCOPED_TRACE(rebase ? "pull with rebase" : "pull with merge");
            const std::string theirs = s.commitElsewhere(rebase ? "e.txt" : "d.txt", rebase ? "e\n" : "d\n");
            const std::string mine = s.fixture.commitFile(rebase ? "g.txt" : "f.txt", "mine\n", "mine");
            EXPECT_FALSE(waitForTask(s.actions->pull(AnalyticsSource::toolbar)));
            EXPECT_TRUE(s.screen().showPullRejected());
            s.screen().setShowPullRejected(false);
            if (rebase) {
                EXPECT_TRUE(waitForTask(s.actions->pullRebase("main", AnalyticsSource::button)));
                EXPECT_EQ(s.rev("HEAD~1"), theirs);
            } else {
                EXPECT_TRUE(waitForTask(s.actions->pullMerge("main", AnalyticsSource::button)));
                EXPECT_EQ(s.rev("HEAD^1"), mine);
                EXPECT_EQ(s.rev("HEAD^2"), theirs);
            }
            EXPECT_TRUE(processEventsUntil([&] { return s.windowShowsHead(); }));
            EXPECT_TRUE(waitForTask(s.actions->push(AnalyticsSource::toolbar)));
            EXPECT_EQ(s.inOrigin("refs/heads/main"), s.rev("HEAD"));
        }

        // Tags and branches on the remote.
        s.fixture.gitOK({"tag", "v2"});
        EXPECT_TRUE(waitForTask(s.actions->pushTag("v2", AnalyticsSource::contextMenu)));
        EXPECT_EQ(s.inOrigin("refs/tags/v2"), s.rev("HEAD"));
        EXPECT_TRUE(s.context->refManager().hasRemoteTag("v2"));
        EXPECT_TRUE(waitForTask(s.actions->deleteRemoteTag("v2", AnalyticsSource::contextMenu)));
        EXPECT_EQ(s.inOrigin("refs/tags/v2"), "");
        EXPECT_FALSE(s.context->refManager().hasRemoteTag("v2"));
        EXPECT_TRUE(s.showsRemoteBranch("origin/feature"));
        EXPECT_TRUE(waitForTask(
            s.actions->deleteRemoteBranch("origin/feature", s.inOrigin("refs/heads/feature"), AnalyticsSource::contextMenu)));
        EXPECT_EQ(s.inOrigin("refs/heads/feature"), "");
        EXPECT_FALSE(s.showsRemoteBranch("origin/feature"));

        EXPECT_EQ(s.alerts.shownCount(), 0) << s.alerts.messages().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(s.signIn.requests, 0);
        // Only the two refused pulls leave records; no reload after remote work failed.
        EXPECT_EQ(s.crashes.count(), 2u);
        for (const auto& record : s.crashes.records()) {
            const auto area = record.context.value(QStringLiteral("area"));
            EXPECT_EQ(area ? area->primitiveValue().toString() : QString(), QStringLiteral("repository_action"))
                << record.errorType.toStdString();
        }
    }
}

// Background work never starts a prompt program and stops after origin turned
// it away; the user's own push says what git said, and once the cause is
// mended it pushes to the branch's upstream and lets background work go on.
TEST(RemoteWorkWithoutAccountGitTest, AnOriginThatRefusesUsPausesBackgroundWorkAndTheUsersPushSaysWhy) {
    NoAccount s(false);
    const fs::path promptLog = s.fixture.root() / "prompts.log";
    const fs::path prompt = recordingPromptProgram(s.fixture.root(), promptLog);
    // The desktop's prompt programs, as a session started from it has them.
    ScopedVariable gitPrompt("GIT_ASKPASS", prompt.string());
    ScopedVariable sshPrompt("SSH_ASKPASS", prompt.string());
    RefusingOrigin server;
    const std::string refusing = server.address();
    s.fixture.gitOK({"remote", "set-url", "origin", refusing});

    // The tag lookup at open.
    s.open();
    ASSERT_TRUE(processEventsUntil([&] { return s.crashes.count() == 1; }, std::chrono::seconds(30)));
    EXPECT_TRUE(s.remote().isBackgroundWorkPaused());
    const int afterLookup = server.requestCount();
    EXPECT_GE(afterLookup, 1);

    // The automatic fetch: paused, it asks origin nothing.
    s.clock.advance(std::chrono::hours(1));
    waitForTask(s.remote().fetchIfNeeded());
    EXPECT_EQ(server.requestCount(), afterLookup);
    EXPECT_FALSE(fs::exists(promptLog)) << contentsOf(promptLog);
    EXPECT_EQ(s.alerts.shownCount(), 0);
    EXPECT_EQ(s.crashes.count(), 1u);

    // The user's push: git's reason, plainly, and no sign-in (no backend).
    const std::string own = s.fixture.commitFile("c.txt", "c\n", "c");
    EXPECT_FALSE(waitForTask(s.actions->push(AnalyticsSource::toolbar)));
    ASSERT_EQ(s.alerts.shownCount(), 1);
    const QString message = s.alerts.messages().front();
    EXPECT_TRUE(message.startsWith(QStringLiteral("git could not authenticate with origin: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("could not read Username"))) << message.toStdString();
    EXPECT_EQ(s.signIn.requests, 0);
    EXPECT_TRUE(s.remote().isBackgroundWorkPaused());

    // Mended: the retry goes to main's upstream, and background work resumes.
    s.fixture.gitOK({"remote", "set-url", "origin", s.bare.string()});
    EXPECT_TRUE(waitForTask(s.actions->push(AnalyticsSource::toolbar)));
    EXPECT_EQ(s.inOrigin("refs/heads/main"), own);
    EXPECT_EQ(s.alerts.shownCount(), 1);
    EXPECT_FALSE(s.remote().isBackgroundWorkPaused());
    const std::string gained = s.commitElsewhere("b.txt", "b\n");
    s.clock.advance(std::chrono::hours(1));
    waitForTask(s.remote().fetchIfNeeded());
    EXPECT_EQ(s.rev("origin/main"), gained);
}

// A user-started operation that origin turns away: sign-in is offered only
// where an account on origin's provider could help.
TEST(RemoteWorkWithoutAccountGitTest, SignInIsOfferedOnlyWhereAnAccountCouldHelp) {
    const struct {
        const char* name;
        bool behindGitHub;
        bool accountBackend;
        bool signedIn;
        bool offersSignIn;
    } cases[] = {
        {"GitHub, backend, signed out", true, true, false, true},
        {"GitHub, no backend", true, false, false, false},
        {"GitHub, signed in already", true, true, true, false},
        {"other host, backend", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoAccount s(false);
        RefusingOrigin server;
        const std::string refusing = server.address();
        if (c.behindGitHub) {
            s.fixture.gitOK({"config", "--global", "url." + refusing + ".insteadOf", gitHubAddress});
            s.fixture.gitOK({"remote", "set-url", "origin", gitHubAddress});
        } else {
            s.fixture.gitOK({"remote", "set-url", "origin", refusing});
        }
        s.auth.accountBackend = c.accountBackend;
        s.auth.signedIn = c.signedIn;
        s.open();

        EXPECT_FALSE(waitForTask(s.actions->fetch(AnalyticsSource::toolbar)));
        EXPECT_EQ(s.signIn.requests, c.offersSignIn ? 1 : 0);
        EXPECT_EQ(s.alerts.shownCount(), c.offersSignIn ? 0 : 1);
    }
}

// Opening a folder someone else prepared runs none of the programs its own
// settings or hooks name: the automatic fetch and the tag lookup are skipped
// there. The user's own Fetch runs as git would, and works.
TEST(RemoteWorkWithoutAccountGitTest, OpeningRunsNoProgramTheRepositoryNames) {
    RefusingOrigin server;
    const std::string refusing = server.address();
    struct Case {
        const char* name;
        std::function<void(NoAccount&, const std::string& marker)> setUp;
        bool usersFetchWorks;
    };
    const Case cases[] = {
        // Runs git's own upload-pack after noting that it ran.
        {"upload-pack",
         [](NoAccount& s, const std::string& m) {
             s.fixture.gitOK({"config", "remote.origin.uploadpack", m + " git upload-pack"});
         },
         true},
        {"ext transport",
         [](NoAccount& s, const std::string& m) {
             s.fixture.gitOK({"config", "protocol.ext.allow", "always"});
             s.fixture.gitOK({"remote", "set-url", "origin", "ext::" + m});
         },
         false},
        {"ssh command",
         [](NoAccount& s, const std::string& m) {
             s.fixture.gitOK({"config", "core.sshCommand", m});
             s.fixture.gitOK({"remote", "set-url", "origin", "ssh://git@example.invalid/owner/repo.git"});
         },
         false},
        {"credential helper, against an origin that asks for credentials",
         [&](NoAccount& s, const std::string& m) {
             s.fixture.gitOK({"config", "credential.helper", m});
             s.fixture.gitOK({"remote", "set-url", "origin", refusing});
         },
         false},
        {"reference-transaction hook",
         [](NoAccount& s, const std::string& m) {
             const fs::path hook = s.fixture.repo() / ".git" / "hooks" / "reference-transaction";
             std::ofstream(hook) << "#!/bin/sh\nexec '" << m << "' true\n";
             ::chmod(hook.c_str(), 0755);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoAccount s(false);
        const std::string gained = s.commitElsewhere("b.txt", "b\n");
        const fs::path ran = s.fixture.root() / "ran";
        const fs::path marker = s.fixture.root() / "marker";
        // Notes that it ran, then runs what it was given, or fails.
        std::ofstream(marker) << "#!/bin/sh\necho \"$*\" >> '" << ran.string() << "'\n"
                              << "case \"$1\" in git|true) exec \"$@\";; esac\nexit 1\n";
        ::chmod(marker.c_str(), 0755);
        c.setUp(s, marker.string());

        // Opened with the automatic fetch on: its first check and the tag
        // lookup run at once; each runs once more here, awaited.
        s.openWindow(5);
        ASSERT_TRUE(processEventsUntil([&] { return !s.remote().isFetching(); }));
        s.clock.advance(std::chrono::hours(1));
        waitForTask(s.remote().fetchIfNeeded());
        waitForTask(s.context->refManager().loadRemoteTagNames());
        // The advanced clock also wakes the automatic fetch's own loop.
        ASSERT_TRUE(processEventsUntil([&] { return !s.remote().isFetching(); }));
        EXPECT_FALSE(fs::exists(ran)) << contentsOf(ran);
        EXPECT_NE(s.rev("origin/main"), gained);
        EXPECT_EQ(s.crashes.count(), 0u);

        EXPECT_EQ(waitForTask(s.actions->fetch(AnalyticsSource::toolbar)), c.usersFetchWorks);
        EXPECT_TRUE(fs::exists(ran));
        if (c.usersFetchWorks) {
            EXPECT_EQ(s.rev("origin/main"), gained);
        }
    }
}

}  // namespace remote_work_without_account_git_tests
