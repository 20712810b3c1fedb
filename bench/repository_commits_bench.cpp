// The repository's commit list and one-commit read beside the git runs that
// feed them, on a repository with many commits, so the ratio shows what the
// engine adds (the runner, the parse, the stream).
#include <kelvane/GitCommand/GitCommand.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/Subprocess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

// Compares GitRepository's commit reads with plain git processes on a generated history of 20,000
// commits. The constructor writes the whole history as one fast-import stream, and main calls
// repository() first so that building it stays outside the timings. Each engine benchmark has a
// git partner given the same limit or revision, so their rows can be read in pairs.
constexpr int commitCount = 20000;

using bench::git;

// One scratch repository with a long linear history, made once with fast-import.
struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    BenchRepository() {
        root = scratch.newRepository("repo");
        std::string stream;
        for (int i = 1; i <= commitCount; ++i) {
            const std::string content = "line " + std::to_string(i) + "\n";
            const std::string message = "Commit number " + std::to_string(i) + "\n\nA body line about it.\n";
            // Without a from line, fast-import takes the branch's current tip as the parent, which
            // is what makes the history linear.
            stream += "commit refs/heads/main\n";
            // Each commit is one second later than its parent, so date order and parent order
            // agree.
            stream += "committer Bench <bench@example.com> " + std::to_string(1600000000 + i) + " +0000\n";
            stream += "data " + std::to_string(message.size()) + "\n" + message;
            stream += "M 100644 inline file-" + std::to_string(i % 50) + ".txt\n";
            stream += "data " + std::to_string(content.size()) + "\n" + content + "\n";
        }
        git(root, {"fast-import", "--quiet"}, stream);
        // fast-import writes objects and refs but no index or files; the reset fills both in and
        // leaves HEAD on the newest commit, which HEAD~100 counts back from.
        git(root, {"reset", "-q", "--hard", "main"});
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

std::vector<std::string> gitArgv(const GitCommand& command) {
    std::vector<std::string> argv{"env"};
    // env sets the command's variables for the git process alone, leaving this process's
    // environment as it was.
    for (const auto& [name, value] : command.environment()) argv.push_back(name + "=" + value);
    argv.push_back("git");
    for (auto& argument : command.arguments()) argv.push_back(std::move(argument));
    return argv;
}

void BM_GitLogAlone(benchmark::State& state) {
    const auto argv = gitArgv(GitCommand::Log{state.range(0), {}});
    for (auto _ : state) {
        auto output = testing::runProcess(argv, repository().root);
        benchmark::DoNotOptimize(output.out.size());
    }
}

void BM_GetAllCommits(benchmark::State& state) {
    GitRepository repo(repository().root, std::make_shared<ObjectCache>());
    for (auto _ : state) {
        std::vector<Commit> commits = repo.getAllCommits(state.range(0), {});
        // A list of the wrong length marks the run as an error, so a time for less work is not
        // reported as a result.
        if (commits.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("short list");
        benchmark::DoNotOptimize(commits.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GitShowCommitAlone(benchmark::State& state) {
    const auto argv = gitArgv(GitCommand::ShowCommit{"HEAD~100"});
    for (auto _ : state) {
        auto output = testing::runProcess(argv, repository().root);
        benchmark::DoNotOptimize(output.out.size());
    }
}

void BM_GetCommit(benchmark::State& state) {
    GitRepository repo(repository().root, std::make_shared<ObjectCache>());
    for (auto _ : state) benchmark::DoNotOptimize(repo.getCommit("HEAD~100"));
}

}  // namespace

BENCHMARK(BM_GitLogAlone)->Arg(1000)->Arg(commitCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetAllCommits)->Arg(1000)->Arg(commitCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitShowCommitAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCommit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The repository is made before timing starts, not inside the first run.
    repository();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
