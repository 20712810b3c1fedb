// The commit table's rows on the 50,000-commit fixture: the commit list view
// model rebuilding every row, beside git listing the same commits with their
// ref decorations (`git log --all --date-order --format=%H%x00%D`).
//
// Ours, cold: a new view model over the loaded history, with no display data
// cached and no rows before to share commits with. After a display
// invalidation (what every ref or branch refresh causes): every row's display
// data computed again, the rows compared with the ones shown and, being
// equal, not published. After one new commit: the commit put in front, the
// search's list recomputed and the rows rebuilt, published as one row
// inserted. Git, cold: the repository's files dropped from the page cache
// first; warm: the same run repeated.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/CommitDisplayStore.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/CommitList/CommitListViewModel.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/GitProcess.h"
#include "Support/PageCache.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nemora::fixtures::FixtureKind;
using nemora::fixtures::FixtureRepository;

namespace {

constexpr std::size_t rowCount = FixtureRepository::largeHistoryCommitCount;

const std::vector<std::string>& gitLog() {
    static const std::vector<std::string> arguments{"log", "--all", "--date-order", "--format=%H%x00%D"};
    return arguments;
}

struct Data {
    kelvane::bench::BenchScratch scratch;
    std::optional<FixtureRepository> fixture;
    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingErrorReporter alerts;
    nemora::NoopAnalyticsReporter analytics;
    std::unique_ptr<nemora::RepositorySession> session;
    std::unique_ptr<nemora::CommitListViewModel> model;
    std::optional<nemora::CommitTableRowsChange> lastChange;

    Data() {
        fixture.emplace(FixtureRepository::create(FixtureKind::largeHistory, scratch.root() / "large"));
        for (const auto& [name, value] : fixture->environment()) setenv(name.c_str(), value.c_str(), 1);
        auto engine = std::make_shared<kelvane::GitRepository>(
            path(), std::make_shared<kelvane::ObjectCache>(nemora::RepositoryContext::cacheMaxObjects,
                                                           nemora::RepositoryContext::cacheMaxMemory));
        session = std::make_unique<nemora::RepositorySession>(
            std::make_unique<nemora::RepositoryContext>(engine, path(), signIn, crashes, nemora::Clock::steady()),
            alerts, analytics, crashes, [] {});
        nemora::testing::waitForTask(session->context().loadInitialData(static_cast<std::int64_t>(rowCount)));
        session->context().cancelBackgroundWork();
        nemora::blockingCallPool().waitForDone();
        nemora::testing::drainEvents();
        model = std::make_unique<nemora::CommitListViewModel>(*session);
        QObject::connect(model.get(), &nemora::CommitListViewModel::tableRowsChanged,
                         [this](const nemora::CommitTableRowsChange& change) { lastChange = change; });
        if (model->tableRows().size() != rowCount) {
            throw std::runtime_error("rows: " + std::to_string(model->tableRows().size()));
        }
        const auto listed = kelvane::bench::runGitDirectly(gitLog(), path());
        const auto lines = static_cast<std::size_t>(std::count(listed.output.begin(), listed.output.end(), '\n'));
        if (listed.exitCode != 0 || lines != rowCount) {
            throw std::runtime_error("git listed " + std::to_string(lines) + " commits");
        }
    }

    fs::path path() const { return fixture->repository(); }

    // Runs the recomputations already scheduled; true when the rows were
    // computed again.
    bool settle() {
        int passes = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &*model, &nemora::CommitListViewModel::tableRowsComputed, [&passes] { ++passes; });
        for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
        QObject::disconnect(counting);
        return passes > 0;
    }
};

Data& data() {
    static Data instance;
    return instance;
}

void evictRepositoryFiles() { kelvane::bench::evictFilesUnder(data().path() / ".git"); }

void BM_RowsCold(benchmark::State& state) {
    auto& d = data();
    auto& context = d.session->context();
    for (auto _ : state) {
        state.PauseTiming();
        context.displayStore().invalidateRefsAndBranches();
        state.ResumeTiming();
        auto model = std::make_unique<nemora::CommitListViewModel>(*d.session);
        state.PauseTiming();
        if (model->tableRows().size() != rowCount) state.SkipWithError("another row count");
        model.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rowCount);
}

void BM_RowsAfterDisplayInvalidation(benchmark::State& state) {
    auto& d = data();
    auto& context = d.session->context();
    for (auto _ : state) {
        d.lastChange.reset();
        // What the context does after a refresh changed refs or branches.
        context.displayStore().invalidateRefsAndBranches();
        emit context.displayInvalidated();
        if (!d.settle()) state.SkipWithError("no recomputation");
        if (d.lastChange) state.SkipWithError("equal rows were published");
    }
    state.counters["rows"] = static_cast<double>(rowCount);
}

void BM_RowsAfterOneNewCommit(benchmark::State& state) {
    auto& d = data();
    auto& commits = d.session->context().commitManager();
    kelvane::Commit commit;
    commit.id = std::string(40, 'f');
    commit.title = "one more";
    for (auto _ : state) {
        d.lastChange.reset();
        commits.addCommit(commit);
        if (!d.settle()) state.SkipWithError("no recomputation");
        state.PauseTiming();
        const bool oneInsert = d.lastChange && !d.lastChange->isReset && d.lastChange->removed.empty() &&
                               d.lastChange->updated.empty() &&
                               d.lastChange->inserted == std::vector<nemora::IndexRange>{{0, 1}};
        if (!oneInsert) state.SkipWithError("not one row inserted in front");
        commits.removeCommit(commit.id);
        d.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rowCount + 1);
}

void BM_GitLogDecoratedCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        evictRepositoryFiles();
        state.ResumeTiming();
        const auto result = kelvane::bench::runGitDirectly(gitLog(), data().path());
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
}

void BM_GitLogDecoratedWarm(benchmark::State& state) {
    for (auto _ : state) {
        const auto result = kelvane::bench::runGitDirectly(gitLog(), data().path());
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
}

}  // namespace

BENCHMARK(BM_RowsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsAfterDisplayInvalidation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsAfterOneNewCommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogDecoratedCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogDecoratedWarm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The history, the session and the first rows before the first timing.
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
