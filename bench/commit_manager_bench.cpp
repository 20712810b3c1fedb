// The commit list's load (engine read, stash filter, id list and index) on a
// 50,000-commit repository, beside the `git log` run that feeds it, so the
// ratio shows what the application side adds.
#include "Core/Managers/CommitManager.h"
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/Subprocess.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

constexpr int commitCount = 50000;

struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    BenchRepository() {
        root = scratch.newRepository("repo");
        std::string stream;
        for (int i = 1; i <= commitCount; ++i) {
            const std::string content = "line " + std::to_string(i) + "\n";
            const std::string message = "Commit number " + std::to_string(i) + "\n\nA body line about it.\n";
            stream += "commit refs/heads/main\n";
            stream += "committer Bench <bench@example.com> " + std::to_string(1600000000 + i) + " +0000\n";
            stream += "data " + std::to_string(message.size()) + "\n" + message;
            stream += "M 100644 inline file-" + std::to_string(i % 50) + ".txt\n";
            stream += "data " + std::to_string(content.size()) + "\n" + content + "\n";
        }
        bench::git(root, {"fast-import", "--quiet"}, stream);
        bench::git(root, {"reset", "-q", "--hard", "main"});
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

void BM_GitLogAlone(benchmark::State& state) {
    const GitCommand command = GitCommand::Log{commitCount, {}};
    std::vector<std::string> argv{"env"};
    for (const auto& [name, value] : command.environment()) argv.push_back(name + "=" + value);
    argv.push_back("git");
    for (auto& argument : command.arguments()) argv.push_back(std::move(argument));
    for (auto _ : state) {
        auto output = testing::runProcess(argv, repository().root);
        benchmark::DoNotOptimize(output.out.size());
    }
}

// Cold: a new engine and manager every time, so the whole list is built.
void BM_LoadCommitsCold(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = std::make_shared<GitRepository>(repository().root, std::make_shared<ObjectCache>());
        nemora::CommitManager manager(engine, nullptr, nullptr);
        const bool changed = nemora::testing::waitForTask(manager.loadCommits(commitCount, {}));
        if (!changed || manager.commitIDs().size() != commitCount) state.SkipWithError("short list");
    }
    state.SetItemsProcessed(state.iterations() * commitCount);
}

// Warm: the same manager reloads an unchanged history, which publishes nothing.
void BM_LoadCommitsUnchanged(benchmark::State& state) {
    auto engine = std::make_shared<GitRepository>(repository().root, std::make_shared<ObjectCache>());
    nemora::CommitManager manager(engine, nullptr, nullptr);
    nemora::testing::waitForTask(manager.loadCommits(commitCount, {}));
    for (auto _ : state) {
        if (nemora::testing::waitForTask(manager.loadCommits(commitCount, {}))) state.SkipWithError("changed");
    }
    state.SetItemsProcessed(state.iterations() * commitCount);
}

}  // namespace

BENCHMARK(BM_GitLogAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCommitsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCommitsUnchanged)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made before the first timing so that no benchmark pays for the history.
    repository();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
