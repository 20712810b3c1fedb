// The commit detail pane on a commit that adds 100,000 files, beside
// `git show --name-status` of the same commit (git's own listing of it).
//
// Load and list: the pane's three reads (the commit, its files, its line
// counts) run together; "list" is timed until the pane lists the files
// sorted by path, "to counts" until the line counts are there too. Cold: a
// new engine, session and pane with the repository's files dropped from the
// page cache; warm: the same pane moving back to the commit
// from its parent. One keystroke: a filter character typed over the 100,000
// rows, the list following it. Git, cold and warm, the same way, and the
// line counts alone, cold and warm.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/FileOpening.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Features/WorkingTree/FileListModel.h"
#include <kelvane/GitCommand/GitEnvironment.h>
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

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int changedFiles = 100000;

// A parent with one file, then one commit adding 100,000 small files in 500
// folders, made through the index without writing the files out.
struct BenchRepository {
    kelvane::bench::BenchScratch scratch;
    fs::path root;
    std::string parent;
    std::string big;

    BenchRepository() {
        using kelvane::bench::git;
        root = scratch.newRepository("repo");
        std::string blob = git(root, {"hash-object", "-w", "--stdin"}, "one line\n");
        blob.resize(40);
        git(root, {"update-index", "--add", "--index-info"}, "100644 " + blob + "\tREADME\n");
        parent = commit(git(root, {"write-tree"}), std::nullopt, "parent");
        std::string info;
        for (int i = 0; i < changedFiles; ++i) {
            info += "100644 " + blob + "\tdir-" + std::to_string(i % 500) + "/file-" + std::to_string(i) + ".txt\n";
        }
        git(root, {"update-index", "--add", "--index-info"}, info);
        big = commit(git(root, {"write-tree"}), parent, "100,000 files");
        git(root, {"update-ref", "refs/heads/main", big});
        git(root, {"reset", "-q", "--hard", "main"});
    }

    std::string commit(std::string tree, const std::optional<std::string>& from, const std::string& message) {
        tree.resize(40);
        std::vector<std::string> args{"commit-tree", tree, "-m", message};
        if (from) args.insert(args.end(), {"-p", *from});
        std::string id = kelvane::bench::git(root, args);
        id.resize(40);
        return id;
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

class NoOpening final : public nemora::FileOpening {
public:
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

// One open repository (nothing started) with the pane's model and widget.
struct Pane {
    Pane()
        : session(std::make_unique<nemora::RepositoryContext>(
                      std::make_shared<kelvane::GitRepository>(repository().root,
                                                               std::make_shared<kelvane::ObjectCache>()),
                      repository().root, signIn, crashes, nemora::Clock::steady()),
                  alerts, nullptr, &crashes, {}) {}
    ~Pane() {
        view.reset();
        model.reset();
        session.shutdown();
        nemora::blockingCallPool().waitForDone();
        QCoreApplication::processEvents();
    }

    // Selects the commit and waits until the pane lists `rows` rows, its line
    // counts still on their way. The pane starts the load itself, on the
    // selection, as in the application.
    bool list(const std::string& id, int rows) {
        session.selection().setSelectedCommitId(id);
        nemora::testing::processEventsUntil([&] { return listed(id, rows) || alerts.shownCount() != 0; },
                                            std::chrono::minutes(5));
        return listed(id, rows) && alerts.shownCount() == 0;
    }

    // Then until the counts are there too.
    bool count() {
        nemora::testing::processEventsUntil([&] { return !model->lineStatsPending() || alerts.shownCount() != 0; },
                                            std::chrono::minutes(5));
        return !model->lineStatsPending() && alerts.shownCount() == 0;
    }

    bool show(const std::string& id, int rows) { return list(id, rows) && count(); }

    bool listed(const std::string& id, int rows) const {
        return model->selectedCommit() && model->selectedCommit()->id == id && view->fileModel().rowCount() == rows;
    }

    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingErrorReporter alerts;
    NoOpening opener;
    nemora::RepositorySession session;
    std::unique_ptr<nemora::CommitViewModel> model = std::make_unique<nemora::CommitViewModel>(session);
    std::unique_ptr<nemora::CommitView> view =
        std::make_unique<nemora::CommitView>(*model, session.selection(), opener);
};

// Until the pane lists the files (the counts then come untimed) or, with
// `toCounts`, until the counts are there too.
bool timedLoad(benchmark::State& state, Pane& pane, bool toCounts) {
    if (!pane.list(repository().big, changedFiles)) return false;
    if (!toCounts) state.PauseTiming();
    const bool counted = pane.count();
    if (!toCounts) state.ResumeTiming();
    return counted;
}

void loadCold(benchmark::State& state, bool toCounts) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pane = std::make_unique<Pane>();
        kelvane::bench::evictFilesUnder(repository().root);
        state.ResumeTiming();
        if (!timedLoad(state, *pane, toCounts)) state.SkipWithError("the commit was not shown");
        state.PauseTiming();
        pane.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

void loadWarm(benchmark::State& state, bool toCounts) {
    Pane pane;
    if (!pane.show(repository().big, changedFiles)) state.SkipWithError("the commit was not shown");
    for (auto _ : state) {
        state.PauseTiming();
        pane.show(repository().parent, 1);
        state.ResumeTiming();
        if (!timedLoad(state, pane, toCounts)) state.SkipWithError("the commit was not shown");
    }
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

void BM_LoadAndListCold(benchmark::State& state) { loadCold(state, false); }
void BM_LoadAndListWarm(benchmark::State& state) { loadWarm(state, false); }
void BM_LoadToCountsCold(benchmark::State& state) { loadCold(state, true); }
void BM_LoadToCountsWarm(benchmark::State& state) { loadWarm(state, true); }

// "dir-1" narrowed to "dir-12": from 22,200 rows to 2,200, the list following.
void BM_FilterKeystroke(benchmark::State& state) {
    Pane pane;
    if (!pane.show(repository().big, changedFiles)) state.SkipWithError("the commit was not listed");
    for (auto _ : state) {
        state.PauseTiming();
        pane.model->setFileSearchQuery(QStringLiteral("dir-1"));
        state.ResumeTiming();
        pane.model->setFileSearchQuery(QStringLiteral("dir-12"));
        benchmark::DoNotOptimize(pane.view->fileModel().rowCount());
    }
    if (pane.view->fileModel().rowCount() != 2200) state.SkipWithError("the filter listed the wrong rows");
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

// git's own listing, with the environment the engine gives its git for the
// same listing.
kelvane::bench::GitProcessResult gitShow() {
    return kelvane::bench::runProgramDirectly(
        "/usr/bin/git", {"show", "--name-status", "--pretty=", repository().big}, repository().root,
        kelvane::gitEnvironmentFor(kelvane::GitCommand::ShowCommitFiles{repository().big}));
}

// The line counts the load asks for, as the engine runs them (arguments and
// environment): on 100,000 files they, not the listing, set the load's pace.
void gitLineStats(benchmark::State& state, bool cold) {
    const kelvane::GitCommand numstat = kelvane::GitCommand::Numstat{repository().big};
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            kelvane::bench::evictFilesUnder(repository().root);
            state.ResumeTiming();
        }
        const auto result = kelvane::bench::runGitDirectly(numstat, repository().root);
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

void BM_GitLineStatsCold(benchmark::State& state) { gitLineStats(state, true); }
void BM_GitLineStatsWarm(benchmark::State& state) { gitLineStats(state, false); }

void BM_GitShowNameStatusCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kelvane::bench::evictFilesUnder(repository().root);
        state.ResumeTiming();
        const auto result = gitShow();
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

void BM_GitShowNameStatusWarm(benchmark::State& state) {
    for (auto _ : state) {
        const auto result = gitShow();
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

}  // namespace

BENCHMARK(BM_LoadAndListCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadAndListWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadToCountsCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadToCountsWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GitShowNameStatusCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GitShowNameStatusWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GitLineStatsCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GitLineStatsWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    repository();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
