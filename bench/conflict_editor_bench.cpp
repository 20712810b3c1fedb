// The conflict editor's model on a 20,000-line file with 500 conflict blocks,
// loaded from a merge stopped in a scratch repository:
//
// - Toggle: one click on a line of the first hunk (the most rows move after
//   it): the choice, the patch of that hunk's rows in the three panes and the
//   derived state (can save, both sides' flags, the selection version). It
//   runs on the GUI thread at every click, so it must stay far under a frame
//   (16 ms).
// - SetAll: one side chosen in every hunk, then cleared again: every pane
//   rebuilt.
//
// git has no counterpart for either: they are the editor's own work on a file
// git has already merged (bench/conflict_loader_bench measures the load beside
// git's stage reads).
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/GitProcess.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

using namespace nemora;
namespace fs = std::filesystem;

namespace {

constexpr int functions = 500;
constexpr int linesPerFunction = 40;  // 20,000 lines in all
constexpr int changedLine = 10;

enum class Version { base, ours, theirs };

// Each side changes line 10 of every function its own way: 500 blocks.
std::string fileText(Version version) {
    std::string text;
    for (int f = 0; f < functions; ++f) {
        const std::string id = std::to_string(f);
        text += "int function" + id + "(int value) {\n    int result = value;\n";
        for (int k = 2; k < linesPerFunction - 3; ++k) {
            if (k != changedLine || version == Version::base) {
                text += "    result = step(result, " + id + ", " + std::to_string(k) + ");\n";
            } else if (version == Version::ours) {
                text += "    result = ours(result, " + id + ");\n";
            } else {
                text += "    result = theirs(result, " + id + ");\n";
            }
        }
        text += "    return result;\n}\n\n";
    }
    return text;
}

// The model over a merge stopped on the file, with the file loaded.
struct LoadedEditor {
    kelvane::bench::BenchScratch scratch;
    fs::path root;
    const std::string path = "functions.c";
    nemora::testing::FakeGitHubAuthManager auth;
    NoopCrashReporter crashes;
    NoopAnalyticsReporter analytics;
    nemora::testing::RecordingErrorReporter alerts;
    std::unique_ptr<RepositorySession> session;
    std::unique_ptr<ConflictViewModel> model;

    LoadedEditor() {
        using kelvane::bench::git;
        root = scratch.newRepository("repo");
        const auto commit = [&](Version version, const std::string& message) {
            std::ofstream(root / path, std::ios::binary) << fileText(version);
            git(root, {"add", "--", path});
            git(root, {"commit", "-q", "-m", message});
        };
        commit(Version::base, "base");
        git(root, {"checkout", "-q", "-b", "feature"});
        commit(Version::theirs, "theirs");
        git(root, {"checkout", "-q", "main"});
        commit(Version::ours, "ours");
        if (kelvane::bench::runGitDirectly({"merge", "feature"}, root).exitCode == 0) {
            throw std::runtime_error("the merge did not stop on the conflict");
        }

        auto repo = std::make_shared<kelvane::GitRepository>(root, std::make_shared<kelvane::ObjectCache>());
        auto context = std::make_unique<RepositoryContext>(repo, root, auth, crashes, Clock::steady());
        session = std::make_unique<RepositorySession>(std::move(context), alerts, analytics, crashes, [] {});
        nemora::testing::waitForTask(session->context().conflictManager().refreshConflictState());
        model = std::make_unique<ConflictViewModel>(*session);
        const kelvane::WorkingTreeFile file(path, std::nullopt, kelvane::GitChangeType::conflicted());
        nemora::testing::waitForTask(model->loadFile(GitFile::unstaged(file)), std::chrono::minutes(2));
        if (model->hunks().size() != functions) throw std::runtime_error("the file did not load with 500 blocks");
    }
};

LoadedEditor& editor() {
    static LoadedEditor instance;
    return instance;
}

void BM_Toggle(benchmark::State& state) {
    auto& model = *editor().model;
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        model.dispatch(click);
        benchmark::DoNotOptimize(model.selectionVersion());
    }
}

void BM_SetAll(benchmark::State& state) {
    auto& model = *editor().model;
    bool selected = true;
    for (auto _ : state) {
        model.setAll(ConflictSide::theirs, selected);
        selected = !selected;
        benchmark::DoNotOptimize(model.canSave());
    }
}

}  // namespace

BENCHMARK(BM_Toggle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Merged and loaded before the first timing.
    editor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
