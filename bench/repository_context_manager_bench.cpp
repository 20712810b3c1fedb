// Opening a repository: the context's initial load (stash list, then the
// commit list; working tree; refs; HEAD; upstreams and counts, all at once;
// then the branch lists) on the 50,000-commit fixture, beside git running the
// same reads one after another. Cold: a new engine (empty cache) per open.
// Warm: a new context over an engine that has read the repository before.
#include "Core/Git/RepositoryContext.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Utilities/BlockingCall.h"
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/GitProcess.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using nemora::fixtures::FixtureKind;
using nemora::fixtures::FixtureRepository;

namespace {

struct Opened {
    kelvane::bench::BenchScratch scratch;
    std::optional<FixtureRepository> fixture;
    Opened() {
        fixture.emplace(FixtureRepository::create(FixtureKind::largeHistory, scratch.root() / "large"));
        for (const auto& [name, value] : fixture->environment()) setenv(name.c_str(), value.c_str(), 1);
        // Settle the index and warm the file cache once, so the first
        // benchmark is not charged for it.
        kelvane::bench::runGitDirectly(kelvane::GitCommand::Status{true}, path());
        kelvane::bench::runGitDirectly(kelvane::GitCommand::Log{FixtureRepository::largeHistoryCommitCount, {}}, path());
    }
    fs::path path() const { return fixture->repository(); }
};

Opened& opened() {
    static Opened instance;
    return instance;
}

std::shared_ptr<kelvane::GitRepository> newEngine() {
    return std::make_shared<kelvane::GitRepository>(
        opened().path(), std::make_shared<kelvane::ObjectCache>(nemora::RepositoryContext::cacheMaxObjects,
                                                                nemora::RepositoryContext::cacheMaxMemory));
}

// One open: the load, and the background tag-name load stopped and drained
// outside the timing so it never overlaps the next open.
void openOnce(benchmark::State& state, const std::shared_ptr<kelvane::GitRepository>& engine) {
    nemora::testing::FakeGitHubAuthManager signIn;
    nemora::testing::RecordingCrashReporter crashes;
    // The automatic fetch is never started here, so the clock stays idle.
    nemora::RepositoryContext context(engine, opened().path(), signIn, crashes, nemora::Clock::steady());
    nemora::testing::waitForTask(context.loadInitialData(state.range(0)));
    state.PauseTiming();
    if (context.commitManager().commitIDs().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("short commit list");
    }
    context.cancelBackgroundWork();
    nemora::blockingCallPool().waitForDone();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_GitReadsAlone(benchmark::State& state) {
    using kelvane::GitCommand;
    const GitCommand reads[] = {
        GitCommand::StashList{},
        GitCommand::Log{state.range(0), {}},
        GitCommand::Status{true},
        GitCommand::ShowRef{},
        GitCommand::SymbolicRef{},
        GitCommand::RevParse{"HEAD"},
        GitCommand::BranchSyncState{},
    };
    for (auto _ : state) {
        for (const GitCommand& read : reads) {
            const auto result = kelvane::bench::runGitDirectly(read, opened().path());
            if (result.exitCode != 0 && !std::holds_alternative<GitCommand::SymbolicRef>(read.value())) {
                state.SkipWithError("git failed");
            }
            benchmark::DoNotOptimize(result.output.size());
        }
    }
}

void BM_LoadInitialDataCold(benchmark::State& state) {
    for (auto _ : state) openOnce(state, newEngine());
}

void BM_LoadInitialDataWarm(benchmark::State& state) {
    const auto engine = newEngine();
    {
        nemora::testing::FakeGitHubAuthManager signIn;
        nemora::testing::RecordingCrashReporter crashes;
        nemora::RepositoryContext first(engine, opened().path(), signIn, crashes, nemora::Clock::steady());
        nemora::testing::waitForTask(first.loadInitialData(state.range(0)));
        first.cancelBackgroundWork();
        nemora::blockingCallPool().waitForDone();
    }
    for (auto _ : state) openOnce(state, engine);
}

}  // namespace

// The settings' smallest and largest commit limits, and the whole history.
BENCHMARK(BM_GitReadsAlone)->Arg(500)->Arg(2000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInitialDataCold)->Arg(500)->Arg(2000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInitialDataWarm)->Arg(500)->Arg(2000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made before the first timing so that no benchmark pays for the fixture.
    opened();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
