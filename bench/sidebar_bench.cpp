// The sidebar with 20,000 local and 20,000 remote branches: one keystroke in
// its filter field (the lists filtered, sorted and grouped, the tree's rows
// taken out and put in, the list laid out and painted) and opening a prefix
// group of 5,000 branches, beside git listing and filtering the same
// branches (`git for-each-ref`, `git branch --list`), cold and warm.
//
// The repository holds one commit; its refs are written as a packed-refs
// file, so git and the engine read exactly the same 40,000 branches.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Sidebar/SidebarRow.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Features/Sidebar/SidebarView.h"
#include "Features/Sidebar/SidebarViewModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/GitProcess.h"
#include "Support/PageCache.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The four loops in branchNames() add up to this: 5,000 + 5,000 + 8,000 + 2,000 names. Each name
// is used once as a local and once as a remote branch.
constexpr int branchesPerKind = 20'000;
constexpr int bigGroup = 5'000;

// 5,000 under feature/ (the group opened), the rest spread over smaller
// prefixes and some names without one.
std::vector<std::string> branchNames() {
    std::vector<std::string> names;
    for (int i = 0; i < bigGroup; ++i) names.push_back("feature/task-" + std::to_string(i));
    for (int i = 0; i < 5'000; ++i) names.push_back("bugfix/issue-" + std::to_string(i));
    // The remainder gives 400 prefixes of 20 branches each: user0 holds topic-0, topic-400 and so
    // on up to topic-7600. Since i itself ends the name, no name comes twice.
    for (int i = 0; i < 8'000; ++i) names.push_back("user" + std::to_string(i % 400) + "/topic-" + std::to_string(i));
    // 18,000 is the sum of the three loops above, which leaves 2,000 names without a slash. A
    // change to one of those loops has to change this figure too, or the count check in Data()
    // throws.
    for (int i = 0; i < branchesPerKind - 18'000; ++i) names.push_back("hotfix-" + std::to_string(i));
    return names;
}

// Members are destroyed in reverse order, and the order here relies on it: the view goes before
// the stores and the model it was given by reference, the model before the session, and the
// session before the sign-in, reporters and analytics it was built with. The scratch folder comes
// first, so it outlasts everything that works on the repository.
struct Data {
    kelvane::bench::BenchScratch scratch;
    fs::path repo;
    QTemporaryDir defaultsFolder;
    std::unique_ptr<nemora::UserDefaults> defaults;
    std::unique_ptr<nemora::WorkspaceService> workspaces;
    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingErrorReporter alerts;
    nemora::NoopAnalyticsReporter analytics;
    std::unique_ptr<nemora::RepositorySession> session;
    std::unique_ptr<nemora::SidebarViewModel> model;
    nemora::PendingConfirmationStore pending;
    std::unique_ptr<nemora::SidebarView> view;

    Data() {
        repo = scratch.newRepository("branches");
        kelvane::bench::git(repo, {"commit", "-q", "--allow-empty", "-m", "one"});
        // A SHA-1 object name has 40 hex digits; the cut drops what follows, such as the newline
        // git prints.
        const std::string head = kelvane::bench::git(repo, {"rev-parse", "HEAD"}).substr(0, 40);
        // main exists only as a local branch, so the local list is one longer than the remote one:
        // 20,001 against 20,000.
        std::vector<std::string> refs{"refs/heads/main"};
        for (const auto& name : branchNames()) {
            refs.push_back("refs/heads/" + name);
            refs.push_back("refs/remotes/origin/" + name);
        }
        // The header written below declares the file sorted, and git may then search it by
        // bisection. The refs must therefore be in byte order, which is how std::string compares.
        std::sort(refs.begin(), refs.end());
        std::ofstream packed(repo / ".git" / "packed-refs");
        packed << "# pack-refs with: peeled fully-peeled sorted \n";
        for (const auto& ref : refs) packed << head << ' ' << ref << '\n';
        // Closing flushes the stream. Left open, it would keep the tail of the list in its buffer
        // while the engine below reads the file.
        packed.close();
        // A loose ref wins over a packed one, so the file left by the commit is removed and main
        // too is read from packed-refs. This comes after the packed file is written, as HEAD's
        // branch would otherwise have no value for a while.
        fs::remove(repo / ".git" / "refs" / "heads" / "main");

        defaults = std::make_unique<nemora::UserDefaults>(defaultsFolder.filePath(QStringLiteral("defaults.json")));
        workspaces = std::make_unique<nemora::WorkspaceService>(*defaults);
        auto engine = std::make_shared<kelvane::GitRepository>(repo, std::make_shared<kelvane::ObjectCache>());
        session = std::make_unique<nemora::RepositorySession>(
            std::make_unique<nemora::RepositoryContext>(engine, repo, signIn, crashes, nemora::Clock::steady()),
            alerts, analytics, crashes, [] {});
        nemora::testing::waitForTask(session->context().loadInitialData(100));
        // Work still running after the initial load would compete with the timings. It is
        // cancelled first, then the calls already in the pool are waited for, and last the events
        // they may have queued are handled, all before the model is built.
        session->context().cancelBackgroundWork();
        nemora::blockingCallPool().waitForDone();
        nemora::testing::drainEvents();
        model = std::make_unique<nemora::SidebarViewModel>(*session, nemora::WorkspaceListSource::of(*workspaces));
        // Stops the whole run when the lists are not of the expected size, since timings over
        // fewer branches would look like good ones.
        if (model->filteredLocalBranches().size() != branchesPerKind + 1 ||
            model->filteredRemoteBranches().size() != branchesPerKind) {
            throw std::runtime_error("branches: " + std::to_string(model->filteredLocalBranches().size()) + " and " +
                                     std::to_string(model->filteredRemoteBranches().size()));
        }
        view = std::make_unique<nemora::SidebarView>(*model, pending, *defaults);
        // A fixed size keeps the number of rows in view, and so the painting work, the same in
        // every benchmark.
        view->resize(300, 900);
        view->show();
        settle();
    }

    // Lays the list out and paints what is on view, as the next frame would.
    void settle() {
        // Qt puts item layout off until the event loop runs, and no loop runs between the timed
        // steps, so the layout is forced here. grab() then renders the viewport into a pixmap at
        // once.
        view->treeView()->doItemsLayout();
        benchmark::DoNotOptimize(view->treeView()->viewport()->grab());
    }
    void type(const QString& text) {
        auto* search = view->findChild<QLineEdit*>(QStringLiteral("sidebarSearchField"));
        if (!search) throw std::runtime_error("the sidebar has no search field");
        // QLineEdit signals a change only if the text differs from what it holds, so typing the
        // same text twice would time no filtering.
        search->setText(text);
        settle();
    }
    // Searches only the children of the local section, as the remote branches carry the same
    // prefixes. The index returned is good only until the model changes, so callers look it up
    // afresh instead of keeping it.
    QModelIndex featureGroup() const {
        auto& tree = view->model();
        const QModelIndex local = tree.sectionIndex(nemora::SidebarSection::local);
        for (int row = 0; row < tree.rowCount(local); ++row) {
            const QModelIndex index = tree.index(row, 0, local);
            if (tree.row(index)->id == QStringLiteral("group:feature")) return index;
        }
        throw std::runtime_error("no feature group");
    }
};

// Made before the first timing and gone before the application.
std::unique_ptr<Data> instance;
// Valid only between main() filling the instance and resetting it; there is no check for null.
Data& data() { return *instance; }

// From `from` to `to`, one character more or less.
void keystroke(benchmark::State& state, const QString& from, const QString& to) {
    auto& d = data();
    for (auto _ : state) {
        // Going back to the starting text is not timed, so each round measures the same single
        // step from one text to the other.
        state.PauseTiming();
        d.type(from);
        state.ResumeTiming();
        d.type(to);
    }
    // Leaves the field empty for the benchmark that runs next. The counters below are read after
    // this, so they give the full lists, not the matches.
    d.type(QString());
    state.counters["local"] = static_cast<double>(d.model->filteredLocalBranches().size());
    state.counters["remote"] = static_cast<double>(d.model->filteredRemoteBranches().size());
}

// The first letter: most branches go.
void BM_KeystrokeFirstLetter(benchmark::State& state) { keystroke(state, QString(), QStringLiteral("2")); }
// Narrowing an active search.
void BM_KeystrokeNarrowing(benchmark::State& state) {
    // Taken as substrings, issue-1 is in 1,111 names of each kind (1, 10-19, 100-199, 1000-1999)
    // and issue-12 in 111 of them (12, 120-129, 1200-1299).
    keystroke(state, QStringLiteral("issue-1"), QStringLiteral("issue-12"));
}
// Clearing the field: every branch comes back, every group closes.
void BM_KeystrokeClear(benchmark::State& state) { keystroke(state, QStringLiteral("2"), QString()); }

void BM_ExpandGroupOf5000(benchmark::State& state) {
    auto& d = data();
    auto* tree = d.view->treeView();
    for (auto _ : state) {
        state.PauseTiming();
        const QModelIndex group = d.featureGroup();
        // Closing the group and painting the closed tree stay outside the timing, so only the
        // opening with its layout and paint counts. The group holds all its branches because
        // keystroke() leaves the filter empty.
        tree->collapse(group);
        d.settle();
        state.ResumeTiming();
        tree->expand(group);
        d.settle();
    }
    state.counters["rows"] = bigGroup;
}

const std::vector<std::string>& listBranches() {
    static const std::vector<std::string> arguments{"for-each-ref", "--format=%(refname:short)", "refs/heads",
                                                    "refs/remotes"};
    return arguments;
}
// With --list the last argument is a pattern, not the name of a new branch. Its stars let the 2
// stand anywhere in the name, to match the text typed in BM_KeystrokeFirstLetter.
const std::vector<std::string>& filterBranches() {
    static const std::vector<std::string> arguments{"branch", "-a", "--list", "*2*"};
    return arguments;
}

void runGit(benchmark::State& state, const std::vector<std::string>& arguments, bool cold) {
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            // Only the repository's own files are evicted, so a cold run still finds the git
            // program in memory if it was there.
            kelvane::bench::evictFilesUnder(data().repo / ".git");
            state.ResumeTiming();
        }
        const auto result = kelvane::bench::runGitDirectly(arguments, data().repo);
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
}

void BM_GitListBranchesCold(benchmark::State& state) { runGit(state, listBranches(), true); }
void BM_GitListBranchesWarm(benchmark::State& state) { runGit(state, listBranches(), false); }
void BM_GitFilterBranchesCold(benchmark::State& state) { runGit(state, filterBranches(), true); }
void BM_GitFilterBranchesWarm(benchmark::State& state) { runGit(state, filterBranches(), false); }

}  // namespace

BENCHMARK(BM_KeystrokeFirstLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeNarrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeClear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandGroupOf5000)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered unless told otherwise, so each warm run follows
// a cold one that has just read the same files.
BENCHMARK(BM_GitListBranchesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitListBranchesWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitFilterBranchesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitFilterBranchesWarm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The final 0 keeps a platform the caller has already set. This must precede QApplication,
    // which loads the platform plugin as it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The repository, the session, the lists and the view before the first timing.
    instance = std::make_unique<Data>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Widgets must be destroyed while the application object lives. Left to the end of the
    // program, this global would go after app, which is local to main().
    instance.reset();
    return 0;
}
