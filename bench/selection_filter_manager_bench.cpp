// The commit table's filtered ids on the 50,000-commit fixture with a branch
// token: the selection controller recomputing its list (every commit reachable
// from the branches whose name contains the query) beside
// `git log --format=%H <those branches>` listing the same commits.
//
// Ours, cold: the first list after the history was loaded, so the search
// builds its rows and branch graph and folds each commit's texts. Warm: one
// keystroke that changes the query but not the result, with all that built.
// Git, cold: the repository's object and ref files are dropped from the page
// cache first (posix_fadvise; no root needed), so git reads them from disk.
// Warm: the same run repeated.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Utilities/BlockingCall.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/GitProcess.h"
#include "Support/PageCache.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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

const QString branchTerm = QStringLiteral("main");

nemora::SearchToken branchToken() {
    return nemora::SearchToken{nemora::SearchToken::Kind::branch, std::nullopt};
}

// One open repository with its screen state, loaded outside any timing.
struct Session {
    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::NoopAnalyticsReporter analytics;
    nemora::RepositoryContext context;
    nemora::RepositoryUIState uiState;
    std::optional<nemora::RepositorySelectionController> selection;

    Session(const std::shared_ptr<kelvane::GitRepository>& engine, const fs::path& path)
        : context(engine, path, signIn, crashes, nemora::Clock::steady()) {
        nemora::testing::waitForTask(context.loadInitialData(FixtureRepository::largeHistoryCommitCount));
        context.cancelBackgroundWork();
        nemora::blockingCallPool().waitForDone();
        QCoreApplication::processEvents();
        selection.emplace(context, uiState, analytics);
    }

    // Runs the recomputation the last input change scheduled.
    bool recompute() {
        int passes = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&*selection, &nemora::RepositorySelectionController::filteredCommitIDsComputed,
                             [&passes] { ++passes; });
        QCoreApplication::processEvents();
        QObject::disconnect(counting);
        return passes == 1;
    }
};

struct Data {
    kelvane::bench::BenchScratch scratch;
    std::optional<FixtureRepository> fixture;
    std::shared_ptr<kelvane::GitRepository> engine;
    std::optional<Session> warm;
    // The branches the term names, as git is given them.
    std::vector<std::string> branchNames;
    std::size_t shown = 0;

    Data() {
        fixture.emplace(FixtureRepository::create(FixtureKind::largeHistory, scratch.root() / "large"));
        for (const auto& [name, value] : fixture->environment()) setenv(name.c_str(), value.c_str(), 1);
        engine = std::make_shared<kelvane::GitRepository>(
            path(), std::make_shared<kelvane::ObjectCache>(nemora::RepositoryContext::cacheMaxObjects,
                                                           nemora::RepositoryContext::cacheMaxMemory));
        warm.emplace(engine, path());
        warm->selection->setSearchTokens({branchToken()});
        warm->selection->setSearchQuery(branchTerm);
        if (!warm->recompute()) throw std::runtime_error("no recomputation");
        shown = warm->selection->filteredCommitIDs().size();

        const auto& branches = warm->context.branches();
        if (!branches) throw std::runtime_error("no branch lists");
        for (const auto* refs : {&branches->local, &branches->remote}) {
            for (const kelvane::GitRef& ref : *refs) {
                if (QString::fromStdString(ref.name).contains(branchTerm, Qt::CaseInsensitive)) {
                    branchNames.push_back(ref.name);
                }
            }
        }
        const auto listed = kelvane::bench::runGitDirectly(gitLog(), path());
        const auto lines = static_cast<std::size_t>(std::count(listed.output.begin(), listed.output.end(), '\n'));
        if (listed.exitCode != 0 || lines != shown || shown != FixtureRepository::largeHistoryCommitCount) {
            throw std::runtime_error("git and the filtered list disagree: " + std::to_string(lines) + " against " +
                                     std::to_string(shown));
        }
    }

    fs::path path() const { return fixture->repository(); }

    std::vector<std::string> gitLog() const {
        std::vector<std::string> arguments{"log", "--format=%H"};
        arguments.insert(arguments.end(), branchNames.begin(), branchNames.end());
        return arguments;
    }
};

Data& data() {
    static Data instance;
    return instance;
}

void evictRepositoryFiles() { kelvane::bench::evictFilesUnder(data().path() / ".git"); }

void BM_FilteredIDsBranchTokenCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(data().engine, data().path());
        state.ResumeTiming();
        session->selection->setSearchTokens({branchToken()});
        session->selection->setSearchQuery(branchTerm);
        if (!session->recompute()) state.SkipWithError("no recomputation");
        state.PauseTiming();
        if (session->selection->filteredCommitIDs().size() != data().shown) state.SkipWithError("another list");
        session.reset();
        state.ResumeTiming();
    }
    state.counters["shown"] = static_cast<double>(data().shown);
}

void BM_FilteredIDsBranchTokenWarm(benchmark::State& state) {
    Session& session = *data().warm;
    // Same branches either way, so the list is recomputed and left as it is.
    const QString upper = branchTerm.toUpper();
    for (auto _ : state) {
        session.selection->setSearchQuery(session.selection->searchQuery() == upper ? branchTerm : upper);
        if (!session.recompute()) state.SkipWithError("no recomputation");
    }
    if (session.selection->filteredCommitIDs().size() != data().shown) state.SkipWithError("another list");
    state.counters["shown"] = static_cast<double>(data().shown);
}

void BM_GitLogBranchesCold(benchmark::State& state) {
    const auto arguments = data().gitLog();
    for (auto _ : state) {
        state.PauseTiming();
        evictRepositoryFiles();
        state.ResumeTiming();
        const auto result = kelvane::bench::runGitDirectly(arguments, data().path());
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
}

void BM_GitLogBranchesWarm(benchmark::State& state) {
    const auto arguments = data().gitLog();
    for (auto _ : state) {
        const auto result = kelvane::bench::runGitDirectly(arguments, data().path());
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
}

}  // namespace

// A cold run loads a whole session outside the timing; a few are enough.
BENCHMARK(BM_FilteredIDsBranchTokenCold)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredIDsBranchTokenWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogBranchesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogBranchesWarm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The fixture and the warm session exist before the first timing.
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
