// The commit list's search over 50,000 loaded commits: one keystroke of free
// text and one with a branch token, each beside git's own search of the same
// history (git log --grep, git rev-list over the matching branches). Warm runs
// reuse each commit's folded texts; the cold run folds them all once, as the
// first search after a load does.
#include "Core/Managers/CommitSearch.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/Subprocess.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace kelvane;
namespace fs = std::filesystem;

namespace {

constexpr int commitCount = 50000;
constexpr int branchCount = 40;

using bench::git;

// The loop index picks a module by i % 6 and an author by i % 8. Commit 1 therefore reads "Commit
// 1: touch the résumé export" and is by Grace, and 8,334 of the 50,000 messages contain the
// accented word.
const char* const modules[] = {"parser", "résumé export", "network", "sidebar", "undo stack", "diff view"};
const char* const authors[] = {"Ada", "Grace", "Alan", "Édith", "Linus", "Margaret", "Dennis", "Barbara"};

// A history of one long line with branches (local and remote) spread along it.
struct SearchHistory {
    // Must live as long as the history does: root lies in this scratch area, and the git
    // benchmarks run there long after the constructor has returned.
    bench::BenchScratch scratch;
    fs::path root;
    nemora::CommitSearch::CommitIDs ids;
    nemora::CommitSearch::CommitIndex index;
    Branches branches;

    SearchHistory() {
        root = scratch.newRepository("repo");
        std::string stream;
        for (int i = 1; i <= commitCount; ++i) {
            const std::string author = authors[i % std::size(authors)];
            const std::string message = "Commit " + std::to_string(i) + ": touch the " + modules[i % std::size(modules)] +
                                        "\n\nWhy commit " + std::to_string(i) + " was needed.\n";
            // No "from" line is given, so fast-import takes the branch's current tip as the parent
            // and main grows as one straight line. The mark lets the branch loop name this commit
            // later.
            stream += "commit refs/heads/main\nmark :" + std::to_string(i) + "\n";
            // Each commit is one second younger than its parent, so date order and parent order
            // agree.
            stream += "author " + author + " <dev@example.com> " + std::to_string(1600000000 + i) + " +0000\n";
            stream += "committer " + author + " <dev@example.com> " + std::to_string(1600000000 + i) + " +0000\n";
            // fast-import reads exactly this many bytes. size() counts bytes, not characters,
            // which matters because "é" takes two in UTF-8.
            stream += "data " + std::to_string(message.size()) + "\n" + message;
            stream += "M 100644 inline file-" + std::to_string(i % 50) + ".txt\n";
            const std::string content = "line " + std::to_string(i) + "\n";
            stream += "data " + std::to_string(content.size()) + "\n" + content + "\n";
        }
        for (int b = 0; b < branchCount; ++b) {
            // Branch tips sit 1,250 commits apart: b = 0 gives mark 50000 and b = 39 gives mark
            // 1250. Keep branchCount no larger than commitCount, or the spacing becomes zero and
            // every branch lands on the same commit.
            const int mark = commitCount - b * (commitCount / branchCount);
            const std::string name = (b % 2 ? "feature-" : "fix-") + std::to_string(b);
            stream += "reset refs/heads/" + name + "\nfrom :" + std::to_string(mark) + "\n\n";
            stream += "reset refs/remotes/origin/" + name + "\nfrom :" + std::to_string(mark) + "\n\n";
        }
        git(root, {"fast-import", "--quiet"}, stream);
        // fast-import writes objects and refs but leaves the index and working tree alone, so main
        // is checked out here.
        git(root, {"reset", "-q", "--hard", "main"});

        GitRepository repository(root, std::make_shared<ObjectCache>());
        for (const Commit& commit : repository.getAllCommits(commitCount, {})) {
            ids.push_back(commit.id);
            index.emplace(commit.id, commit);
        }
        // A ref name cannot contain a space, so each line splits cleanly into two words for the >>
        // loop below.
        std::istringstream refs(git(root, {"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads",
                                           "refs/remotes"}));
        std::string ref;
        std::string hash;
        while (refs >> ref >> hash) {
            if (ref.starts_with("refs/heads/")) {
                // 11 is the length of "refs/heads/". In the other branch 13 is that of
                // "refs/remotes/", so the remote's name stays: "origin/fix-0".
                branches.local.emplace_back(ref.substr(11), hash, RefType::localBranch);
            } else {
                branches.remote.emplace_back(ref.substr(13), hash, RefType::remoteBranch);
            }
        }
        branches.current = "main";
    }
};

SearchHistory& history() {
    // Built on the first call, which main makes, then shared by all benchmarks.
    static SearchHistory instance;
    return instance;
}

bool noStash(const std::string&) {
    return false;
}

// Typing alternates between two queries, so each run is one keystroke that
// changes the result.
void typeAndShow(benchmark::State& state, const QList<nemora::SearchToken>& tokens, const QString& shorter,
                 const QString& longer) {
    SearchHistory& loaded = history();
    nemora::CommitSearch search(loaded.ids, loaded.index);
    search.setSearchTokens(tokens);
    search.setSearchQuery(shorter);  // folds every commit's texts, before timing
    const std::optional<Branches> branches(loaded.branches);
    bool flip = false;
    std::size_t shown = 0;
    for (auto _ : state) {
        flip = !flip;
        // The first pass sets the longer text, because the shorter one is already in place.
        // Starting with flip true would make that pass repeat the same query.
        search.setSearchQuery(flip ? longer : shorter);
        shown = search.filteredIDs(branches, noStash).size();
        benchmark::DoNotOptimize(shown);
    }
    // Holds the count of the last pass only: the longer query's after an odd number of passes, the
    // shorter's after an even number.
    state.counters["shown"] = static_cast<double>(shown);
}

void BM_FreeTextKeystroke(benchmark::State& state) {
    typeAndShow(state, {}, "resum", "résumé");
}

void BM_BranchTokenKeystroke(benchmark::State& state) {
    // Odd branch numbers are named "feature-", so 20 local names start with the longer text's
    // "feature-" and six with "feature-1": 1, 11, 13, 15, 17 and 19.
    typeAndShow(state, {nemora::SearchToken{nemora::SearchToken::Kind::branch, std::nullopt}}, "feature-1",
                "feature-");
}

// The first search after a load: every commit's texts are folded once.
void BM_FirstSearchAfterLoad(benchmark::State& state) {
    SearchHistory& loaded = history();
    for (auto _ : state) {
        // Made anew in each pass, since a reused search would already hold the folded texts.
        nemora::CommitSearch search(loaded.ids, loaded.index);
        search.setSearchQuery("résumé");
        benchmark::DoNotOptimize(search.filteredIDs(std::nullopt, {}).size());
    }
}

void BM_GitLogGrep(benchmark::State& state) {
    for (auto _ : state) {
        auto output = testing::runProcess({"git", "log", "--all", "-i", "--grep=resume", "--format=%H"},
                                          history().root);
        benchmark::DoNotOptimize(output.out.size());
    }
}

void BM_GitRevListBranches(benchmark::State& state) {
    for (auto _ : state) {
        // The newest matching branch, feature-1, is at commit 48,750. History is a single line, so
        // that many hashes are printed, each once.
        auto output = testing::runProcess({"git", "rev-list", "--branches=*feature-*", "--remotes=*feature-*"},
                                          history().root);
        benchmark::DoNotOptimize(output.out.size());
    }
}

}  // namespace

BENCHMARK(BM_FreeTextKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BranchTokenKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchAfterLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogGrep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitRevListBranches)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The repository is made and loaded before timing starts.
    history();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is reported as an
    // error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
