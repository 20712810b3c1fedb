// The index listing and ref readers beside the git runs that feed them, so the
// ratio shows what parsing adds; plus the object cache's hot path.
#include <kelvane/GitCommand/CommandRunner.h>
#include <kelvane/GitIndexReader/GitIndexReader.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include <kelvane/RefReader/RefReader.h>
#include "Support/BenchScratch.h"
#include "Support/GitProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

// Measures parsing of git's index and ref listings against running git for the same text, plus a
// get-or-store loop on the cache. The git-backed benchmarks share one scratch repository, which
// repository() builds on its first call and keeps for the life of the process. The parse-only
// benchmarks fetch git's output before their loop so that only parsing is timed, while the reader
// benchmarks go through a CommandRunner on the same root. No benchmark changes the repository, so
// each iteration sees the same input.
constexpr int indexEntries = 20000;
constexpr int refCount = 5000;

using bench::git;

// One scratch repository with a large index and many refs, made once.
struct BenchRepository {
    bench::BenchScratch scratch;
    fs::path root;
    BenchRepository() {
        root = scratch.newRepository("repo");
        // Index entries need no objects behind them for a listing.
        std::string info;
        for (int i = 0; i < indexEntries; ++i) {
            // The number in the file name keeps every path unique while i % 100 spreads them over
            // 100 folders: entry 12345 becomes dir-45/file-12345.txt.
            info += "100644 e69de29bb2d1d6434b8b29ae77e5a5ad84d1f90b\tdir-" + std::to_string(i % 100) + "/file-" +
                    std::to_string(i) + ".txt\n";
        }
        git(root, {"update-index", "--add", "--index-info"}, info);
        std::string commit = git(root, {"commit-tree", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "-m", "x"});
        // commit-tree ends its output with a newline; cutting to the 40 hex digits keeps that
        // newline from breaking the create lines below.
        commit.resize(40);
        std::string refs;
        for (int i = 0; i < refCount; ++i) {
            refs += "create refs/heads/branch-" + std::to_string(i) + " " + commit + "\n";
            refs += "create refs/tags/tag-" + std::to_string(i) + " " + commit + "\n";
        }
        // A single update-ref process applies all 10,000 create lines, instead of one process per
        // ref.
        git(root, {"update-ref", "--stdin"}, refs);
    }
};

BenchRepository& repository() {
    static BenchRepository instance;
    return instance;
}

// git as the yardstick, started directly with the engine's arguments and environment.
std::string gitDirectly(const GitCommand& command) {
    return bench::runGitDirectly(command, repository().root).output;
}

std::shared_ptr<CommandRunner> engineRunner() { return std::make_shared<CommandRunner>(repository().root); }

void BM_GitLsFilesStage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gitDirectly(GitCommand::LsFilesStaged{}));
}

void BM_IndexListingParse(benchmark::State& state) {
    const std::string listing = git(repository().root, {"ls-files", "-z", "--stage"});
    // Building the snapshot from the parsed entries is part of the timed work.
    for (auto _ : state) benchmark::DoNotOptimize(GitIndexSnapshot(GitIndexReader::parseIndexFromLsFilesStage(listing)));
    state.SetItemsProcessed(state.iterations() * indexEntries);
}

void BM_IndexReaderReadIndex(benchmark::State& state) {
    GitIndexReader reader(engineRunner());
    for (auto _ : state) benchmark::DoNotOptimize(reader.readIndex(repository().root / ".git" / "index"));
}

void BM_GitShowRef(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(gitDirectly(GitCommand::ShowRef{}));
}

void BM_RefsParse(benchmark::State& state) {
    const std::string output = git(repository().root, {"show-ref", "--dereference"});
    for (auto _ : state) benchmark::DoNotOptimize(RefReader::parseRefs(output));
    // Each i made a branch and a tag, hence 5,000 * 2 items. The tags point straight at a commit,
    // so --dereference adds no peeled lines for them.
    state.SetItemsProcessed(state.iterations() * refCount * 2);
}

void BM_RefReaderCached(benchmark::State& state) {
    auto cache = std::make_shared<ObjectCache>();
    RefReader reader(engineRunner(), cache);
    reader.getRefs();
    for (auto _ : state) benchmark::DoNotOptimize(reader.getRefs().size());
}

void BM_ObjectCacheGetSet(benchmark::State& state) {
    ObjectCache cache;
    std::vector<CacheKey> keys;
    for (int i = 0; i < 6000; ++i) keys.push_back(CacheKey::fileDiff(std::to_string(i), "src/file.cpp"));
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps, so iteration 6000 asks for key 0 again. A miss pays for a get and a
        // set, a hit for the get alone.
        const CacheKey& key = keys[i++ % keys.size()];
        if (!cache.get<std::string>(key)) cache.set(key, std::string("diff text of a file"));
    }
}

}  // namespace

BENCHMARK(BM_GitLsFilesStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexListingParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexReaderReadIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitShowRef)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefsParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefReaderCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectCacheGetSet);
BENCHMARK_MAIN();
