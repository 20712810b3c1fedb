// The working-tree model on 100,000 changed paths beside `git status` for the
// same tree: a reload that publishes the lists and prunes a selection of every
// row, the prune alone, and the next-row rule after staging the middle row.
// The selection work is linear: ids go through hash sets, lists are walked once.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int trackedChanged = 50000;
constexpr int untracked = 50000;
constexpr int changedPaths = trackedChanged + untracked;

// The remainder spreads each prefix over 200 directories of 250 files. For example, i = 50123 with
// prefix "new" gives "new-123/file-50123.txt", since 50123 % 200 = 123.
std::string pathOf(const char* prefix, int i) {
    return std::string(prefix) + "-" + std::to_string(i % 200) + "/file-" + std::to_string(i) + ".txt";
}

// Half of the paths are tracked files changed on disk, half are new files.
struct BenchRepository {
    kelvane::bench::BenchScratch scratch;
    fs::path root;
    BenchRepository() {
        using kelvane::bench::git;
        root = scratch.newRepository("repo");
        // The blob is really written because write-tree refuses an index entry whose object does
        // not exist.
        std::string emptyBlob = git(root, {"hash-object", "-w", "--stdin"}, "");
        // Keeps only the 40 hex digits of the id. The newline that git prints after it would
        // otherwise break the index-info lines built below.
        emptyBlob.resize(40);
        std::string info;
        for (int i = 0; i < trackedChanged; ++i) info += "100644 " + emptyBlob + "\t" + pathOf("tracked", i) + "\n";
        // Feeding entries straight into the index stages 50,000 paths without first creating their
        // files on disk.
        git(root, {"update-index", "--add", "--index-info"}, info);
        std::string tree = git(root, {"write-tree"});
        tree.resize(40);
        std::string commit = git(root, {"commit-tree", tree, "-m", "tracked"});
        commit.resize(40);
        // The commit holds the same tree as the index, so the tracked paths differ only between
        // index and disk and count as unstaged, not staged.
        git(root, {"update-ref", "refs/heads/main", commit});
        for (int i = 0; i < changedPaths; ++i) {
            const fs::path file = root / (i < trackedChanged ? pathOf("tracked", i) : pathOf("new", i));
            fs::create_directories(file.parent_path());
            // The text is never empty, so a tracked file always differs from its empty blob. The
            // temporary stream closes at the end of the statement, so open handles do not pile up.
            std::ofstream(file) << "changed " << i << "\n";
        }
        git(root, {"status", "--porcelain"});
    }
};

// Built on the first call and shared by all benchmarks until exit, so they must leave the tree
// unchanged.
BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

// One open repository with the model and its selection sync; nothing started.
struct Panel {
    Panel()
        : session(std::make_unique<nemora::RepositoryContext>(
                      std::make_shared<kelvane::GitRepository>(repository().root,
                                                               std::make_shared<kelvane::ObjectCache>()),
                      repository().root, signIn, crashes, nemora::Clock::steady()),
                  alerts, analytics, crashes, {}) {}
    // Tears down from the dependents inwards: the sync refers to the model, and the model to the
    // session. Waiting for the pool after shutdown lets running blocking calls finish, and the
    // last step handles events already posted to this thread, before the members go away.
    ~Panel() {
        sync.reset();
        model.reset();
        session.shutdown();
        nemora::blockingCallPool().waitForDone();
        QCoreApplication::processEvents();
    }

    // True means that the full list is present, not that this call published it, so an unchanged
    // reload also returns true.
    bool load() {
        nemora::testing::waitForTask(model->loadWorkingTree(), std::chrono::minutes(5));
        return model->unstaged().size() == static_cast<std::size_t>(changedPaths);
    }
    nemora::WorkingTreeViewModel::RowSet everyRow() const {
        nemora::WorkingTreeViewModel::RowSet rows;
        for (const auto& file : model->unstaged()) rows.insert(file.id());
        return rows;
    }

    // The fakes stand before the session because members are built in declaration order and the
    // session's initializer uses them. The model and sync follow it for the same reason.
    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingAnalyticsReporter analytics;
    nemora::testing::RecordingErrorReporter alerts;
    nemora::RepositorySession session;
    std::unique_ptr<nemora::WorkingTreeViewModel> model = std::make_unique<nemora::WorkingTreeViewModel>(session);
    std::unique_ptr<nemora::WorkingTreeSelectionSync> sync =
        std::make_unique<nemora::WorkingTreeSelectionSync>(*model, session.selection());
};

// -uall matters for a fair comparison: without it git would report a wholly new directory as one
// entry instead of its 250 files.
void BM_GitStatus(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvane::bench::git(repository().root, {"status", "--porcelain=v1", "-z", "-uall",
                                                                         "--find-renames", "--ignore-submodules=dirty"}));
    }
    state.SetItemsProcessed(state.iterations() * changedPaths);
}

// A first reload while every row id is selected: the lists are published,
// then the selection sync prunes (and keeps) all 100,000 ids.
void BM_ReloadAndPrune(benchmark::State& state) {
    // The ids are taken from a separate panel, which is gone before timing starts. They match rows
    // in later panels because those load the same tree.
    nemora::WorkingTreeViewModel::RowSet selected;
    {
        Panel warm;
        if (!warm.load()) state.SkipWithError("the first load did not list every path");
        selected = warm.everyRow();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto panel = std::make_unique<Panel>();
        // Selected before the load, while the new panel's list is still empty, so the timed part
        // covers both listing and pruning.
        panel->model->setSelectedUnstagedRows(selected);
        state.ResumeTiming();
        const bool listed = panel->load();
        state.PauseTiming();
        if (!listed || panel->model->selectedUnstagedRows().size() != selected.size()) {
            state.SkipWithError("the reload lost rows or selected ids");
        }
        // Destroyed while the timer is paused, which keeps the shutdown and the wait for the pool
        // out of the result.
        panel.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * changedPaths);
}

// Warm: the same engine again on an unchanged tree; nothing is published.
void BM_ReloadUnchanged(benchmark::State& state) {
    Panel panel;
    if (!panel.load()) state.SkipWithError("the first load did not list every path");
    panel.model->setSelectedUnstagedRows(panel.everyRow());
    bool published = false;
    // Connected after the first load, whose publication is expected and must not set the flag.
    QObject::connect(panel.model.get(), &nemora::WorkingTreeViewModel::workingTreeContentPublished,
                     [&published] { published = true; });
    for (auto _ : state) panel.load();
    if (published) state.SkipWithError("an unchanged reload published");
    state.SetItemsProcessed(state.iterations() * changedPaths);
}

void BM_PruneEveryRowSelected(benchmark::State& state) {
    Panel panel;
    if (!panel.load()) state.SkipWithError("the first load did not list every path");
    panel.model->setSelectedUnstagedRows(panel.everyRow());
    for (auto _ : state) {
        // The selected ids are all still listed, so a pass removes nothing and the next one faces
        // the same work.
        panel.model->pruneSelection();
        benchmark::DoNotOptimize(panel.model->selectedUnstagedRows().size());
    }
    state.SetItemsProcessed(state.iterations() * changedPaths);
}

// The middle row was staged: its place in the list before and after.
void BM_NextRowAfterStagingTheMiddleRow(benchmark::State& state) {
    Panel panel;
    if (!panel.load()) state.SkipWithError("the first load did not list every path");
    const std::vector<nemora::GitFile> previous = panel.model->unstaged();
    std::vector<nemora::GitFile> current = previous;
    const std::size_t middle = previous.size() / 2;
    // With 100,000 rows middle is 50000. After the erase, current[50000] is the former row 50001,
    // which is the row the check below expects to be selected.
    current.erase(current.begin() + static_cast<std::ptrdiff_t>(middle));
    for (auto _ : state) {
        panel.model->selectSourceListRow(previous[middle], previous, current);
        benchmark::DoNotOptimize(panel.model->selectedRow());
    }
    if (panel.model->selectedRow() != current[middle].id()) state.SkipWithError("the wrong row was selected");
    state.SetItemsProcessed(state.iterations() * changedPaths);
}

BENCHMARK(BM_GitStatus)->Unit(benchmark::kMillisecond)->UseRealTime();
// The count is fixed because the untimed setup and teardown are costly, and an automatic count
// looks only at the timed part.
BENCHMARK(BM_ReloadAndPrune)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReloadUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PruneEveryRowSelected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NextRowAfterStagingTheMiddleRow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows, so a leftover argument is an error. Checking here
    // ends the run before the 100,000 files are written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    repository();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
