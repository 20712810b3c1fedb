// The commit detail pane on a commit that adds 100,000 files, beside git
// doing the same work alone.
//
// Each iteration of a load row loads the commit in the pane (its three reads,
// the commit, its files and its line counts, started as the application
// starts them) and runs `git show --name-status` of the commit and the
// engine's own line count command, each under the environment the engine
// gives its git, the three in an order that turns every iteration so no side
// always goes first. "list" is the time until the pane lists the files,
// sorted by path, against git's listing; "counts" the time until the line
// counts are there too, against the count command run alone. Processor time
// (`cpu_`) beside wall time: for the pane this process's own and that of the
// gits it waited for, for git its own. Cold: a new engine, session and pane
// with the repository's files dropped from the page cache before each side;
// warm: the same pane moving back to the commit from its parent, git's files
// cached. One keystroke: a filter character typed over the 100,000 rows, the
// list following it.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/FileOpening.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include <kelvane/GitCommand/GitEnvironment.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/GitProcess.h"
#include "Support/PageCache.h"
#include "Support/PairedRatio.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"

#include <QApplication>
#include <QListView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// Runs the event loop as the application's does, woken by events alone (the
// pane's results come as events), until `condition` holds or five minutes
// pass. The tests' wait also wakes every few milliseconds, which here would
// take the processor from the gits being measured.
template <typename Condition>
void processEventsUntil(Condition condition) {
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(std::chrono::minutes(5));
    while (!condition() && limit.isActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// One open repository (nothing started) with the pane's model and widget.
struct Pane {
    Pane()
        : session(std::make_unique<nemora::RepositoryContext>(
                      std::make_shared<kelvane::GitRepository>(repository().root,
                                                               std::make_shared<kelvane::ObjectCache>()),
                      repository().root, signIn, crashes, nemora::Clock::steady()),
                  alerts, analytics, crashes, {}) {}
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
        processEventsUntil([&] { return listed(id, rows) || alerts.shownCount() != 0; });
        return listed(id, rows) && alerts.shownCount() == 0;
    }

    // Then until the counts are there too.
    bool count() {
        processEventsUntil([&] { return !model->lineStatsPending() || alerts.shownCount() != 0; });
        return !model->lineStatsPending() && alerts.shownCount() == 0;
    }

    bool show(const std::string& id, int rows) { return list(id, rows) && count(); }

    bool listed(const std::string& id, int rows) const {
        return model->selectedCommit() && model->selectedCommit()->id == id && view->fileList().model()->rowCount() == rows;
    }

    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingAnalyticsReporter analytics;
    nemora::testing::RecordingErrorReporter alerts;
    NoOpening opener;
    nemora::RepositorySession session;
    std::unique_ptr<nemora::CommitViewModel> model = std::make_unique<nemora::CommitViewModel>(session);
    std::unique_ptr<nemora::CommitView> view =
        std::make_unique<nemora::CommitView>(*model, session.selection(), opener);
};

// "dir-1" narrowed to "dir-12": from 22,200 rows to 2,200, the list following.
void BM_FilterKeystroke(benchmark::State& state) {
    Pane pane;
    if (!pane.show(repository().big, changedFiles)) state.SkipWithError("the commit was not listed");
    for (auto _ : state) {
        state.PauseTiming();
        pane.model->setFileSearchQuery(QStringLiteral("dir-1"));
        state.ResumeTiming();
        pane.model->setFileSearchQuery(QStringLiteral("dir-12"));
        benchmark::DoNotOptimize(pane.view->fileList().model()->rowCount());
    }
    if (pane.view->fileList().model()->rowCount() != 2200) state.SkipWithError("the filter listed the wrong rows");
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

// One side's time: wall and processor seconds.
struct Timing {
    double wall = 0, cpu = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The processor time of this process (every thread) and of the children it
// has waited for, so far.
double processorSeconds() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// The pane loading the big commit: until it lists the files, and until the
// counts are there too, both from the selection.
struct PaneLoad {
    Timing list, counts;
};

PaneLoad timedLoad(Pane& pane) {
    const double cpuAtStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto sinceStart = [&] {
        return Timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                      processorSeconds() - cpuAtStart};
    };
    PaneLoad load;
    if (!pane.list(repository().big, changedFiles)) throw std::runtime_error("the commit was not listed");
    load.list = sinceStart();
    if (!pane.count()) throw std::runtime_error("the line counts did not come");
    load.counts = sinceStart();
    return load;
}

Timing timed(const kelvane::bench::GitProcessResult& result) {
    if (result.exitCode != 0) throw std::runtime_error("git failed");
    benchmark::DoNotOptimize(result.output.size());
    return {result.seconds, result.cpuSeconds};
}

// git's own listing, with the environment the engine gives its git for the
// same listing.
Timing gitShow() {
    return timed(kelvane::bench::runProgramDirectly(
        "/usr/bin/git", {"show", "--name-status", "--pretty=", repository().big}, repository().root,
        kelvane::gitEnvironmentFor(kelvane::GitCommand::ShowCommitFiles{repository().big})));
}

// The line counts the load asks for, as the engine runs them (arguments and
// environment): on 100,000 files they, not the listing, set the load's pace.
Timing gitLineStats() {
    return timed(kelvane::bench::runGitDirectly(kelvane::GitCommand::Numstat{repository().big}, repository().root));
}

// A side's runs beside the same iteration's git run, for the paired ratios.
struct Beside {
    std::vector<std::pair<double, double>> wall, cpu;
    Timing total, gitTotal;

    void add(Timing side, Timing git) {
        wall.emplace_back(side.wall, git.wall);
        cpu.emplace_back(side.cpu, git.cpu);
        total.wall += side.wall;
        total.cpu += side.cpu;
        gitTotal.wall += git.wall;
        gitTotal.cpu += git.cpu;
    }

    void report(benchmark::State& state, const std::string& side, const std::string& git) const {
        const double n = static_cast<double>(state.iterations());
        state.counters[side + "_ms"] = total.wall / n * 1000;
        state.counters[git + "_ms"] = gitTotal.wall / n * 1000;
        state.counters[side + "_ratio"] = kelvane::bench::pairedRatio(wall);
        state.counters["cpu_" + side + "_ms"] = total.cpu / n * 1000;
        state.counters["cpu_" + git + "_ms"] = gitTotal.cpu / n * 1000;
        state.counters["cpu_" + side + "_ratio"] = kelvane::bench::pairedRatio(cpu);
    }
};

// The pane ('p'), git's listing ('l') and git's counts ('c') in every order,
// each iteration the reverse of the one before it, so a pair of iterations
// cancels out which of any two sides went first.
void loadRow(benchmark::State& state, bool cold) {
    const auto evict = [cold] {
        if (cold) kelvane::bench::evictFilesUnder(repository().root);
    };
    std::unique_ptr<Pane> warmPane;
    Beside listVsGit, countsVsGit;
    int iteration = 0;
    try {
        if (!cold) {
            warmPane = std::make_unique<Pane>();
            if (!warmPane->show(repository().big, changedFiles)) throw std::runtime_error("the commit was not shown");
            gitShow();
            gitLineStats();
        }
        static constexpr const char* orders[] = {"plc", "clp", "lcp", "pcl", "cpl", "lpc"};
        for (auto _ : state) {
            PaneLoad pane;
            Timing listing, counts;
            for (const char* side = orders[iteration++ % 6]; *side; ++side) {
                if (*side == 'p') {
                    std::unique_ptr<Pane> fresh;
                    if (cold) {
                        fresh = std::make_unique<Pane>();
                    } else if (!warmPane->show(repository().parent, 1)) {
                        throw std::runtime_error("the parent was not shown");
                    }
                    evict();
                    pane = timedLoad(cold ? *fresh : *warmPane);
                } else if (*side == 'l') {
                    evict();
                    listing = gitShow();
                } else {
                    evict();
                    counts = gitLineStats();
                }
            }
            listVsGit.add(pane.list, listing);
            countsVsGit.add(pane.counts, counts);
            state.SetIterationTime(pane.counts.wall);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    listVsGit.report(state, "list", "name_status");
    countsVsGit.report(state, "counts", "numstat");
    state.SetItemsProcessed(state.iterations() * changedFiles);
}

}  // namespace

BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    repository();
    // Even counts, so each side goes first as often as the others. A cold
    // iteration takes half a minute (git's counts read the commit's files
    // from the work tree, from disk), a warm one three seconds. Cold, each
    // order runs twice: with each once, the middle of the list's ratio moved
    // by a fifth between runs.
    for (const bool cold : {true, false}) {
        benchmark::RegisterBenchmark(cold ? "load/cold" : "load/warm",
                                     [cold](benchmark::State& state) { loadRow(state, cold); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(cold ? 12 : 16);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
