// Loading the working tree of 100,000 changed paths beside `git status` for the
// same tree: first loads (lists built and published) and unchanged reloads
// (the snapshot comparison only).
#include "Core/Managers/WorkingTreeManager.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

constexpr int trackedChanged = 50000;
constexpr int untracked = 50000;

std::string pathOf(const char* prefix, int i) {
    return std::string(prefix) + "-" + std::to_string(i % 200) + "/file-" + std::to_string(i) + ".txt";
}

// Half of the paths are tracked files changed on disk, half are new files.
struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    BenchRepository() {
        root = scratch.newRepository("repo");
        // Every tracked path starts as the empty blob, which a new repository lacks.
        std::string emptyBlob = bench::git(root, {"hash-object", "-w", "--stdin"}, "");
        emptyBlob.resize(40);
        std::string info;
        for (int i = 0; i < trackedChanged; ++i) {
            info += "100644 " + emptyBlob + "\t" + pathOf("tracked", i) + "\n";
        }
        bench::git(root, {"update-index", "--add", "--index-info"}, info);
        std::string tree = bench::git(root, {"write-tree"});
        tree.resize(40);
        std::string commit = bench::git(root, {"commit-tree", tree, "-m", "tracked"});
        commit.resize(40);
        bench::git(root, {"update-ref", "refs/heads/main", commit});
        for (int i = 0; i < trackedChanged + untracked; ++i) {
            const fs::path file = root / (i < trackedChanged ? pathOf("tracked", i) : pathOf("new", i));
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "changed " << i << "\n";
        }
        // Let git settle its index once, as the first status of a session does.
        bench::git(root, {"status", "--porcelain"});
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

std::shared_ptr<GitRepositoryProtocol> engine() {
    return std::make_shared<GitRepository>(repository().root, std::make_shared<ObjectCache>());
}

void BM_GitStatus(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::git(repository().root, {"status", "--porcelain=v1", "-z", "-uall",
                                                                "--find-renames", "--ignore-submodules=dirty"}));
    }
    state.SetItemsProcessed(state.iterations() * (trackedChanged + untracked));
}

void BM_LoadWorkingTreeFirst(benchmark::State& state) {
    auto repo = engine();
    for (auto _ : state) {
        nemora::WorkingTreeManager manager(repo, repository().root, nullptr, nullptr);
        const bool published = nemora::testing::waitForTask(manager.loadWorkingTree(), std::chrono::minutes(5));
        if (!published || manager.unstaged().size() != trackedChanged + untracked) {
            state.SkipWithError("the first load did not publish every path");
        }
    }
    state.SetItemsProcessed(state.iterations() * (trackedChanged + untracked));
}

void BM_LoadWorkingTreeUnchanged(benchmark::State& state) {
    auto repo = engine();
    nemora::WorkingTreeManager manager(repo, repository().root, nullptr, nullptr);
    nemora::testing::waitForTask(manager.loadWorkingTree(), std::chrono::minutes(5));
    for (auto _ : state) {
        if (nemora::testing::waitForTask(manager.loadWorkingTree(), std::chrono::minutes(5))) {
            state.SkipWithError("an unchanged reload published");
        }
    }
    state.SetItemsProcessed(state.iterations() * (trackedChanged + untracked));
}

BENCHMARK(BM_GitStatus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWorkingTreeFirst)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWorkingTreeUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made before the first timing so that no benchmark pays for the tree.
    repository();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
