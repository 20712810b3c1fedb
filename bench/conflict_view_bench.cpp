// The conflict editor's panes on a 20,000-line file with 500 conflict
// blocks, loaded from a merge stopped in a scratch repository, on the
// offscreen platform:
//
// - BuildPanes: the two side panes and the output pane made over the loaded
//   file, laid out and painted once (what opening the file costs after the
//   model has loaded it).
// - ToggleAppliedAndPainted: one click on a line of the first hunk (the most
//   rows move after it), adopted by the three tables (the side panes repaint
//   their checkbox and marker cells, the output pane patches the hunk's rows)
//   and each table's visible rows painted. It runs at every click, so it must
//   stay far under a frame (16 ms).
//
// git has no counterpart: this is the editor's own work on a file git has
// already merged (bench/conflict_loader_bench measures the load beside git).
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictCompareView.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include "Features/Conflict/View/ConflictOutputView.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/BenchScratch.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/GitProcess.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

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

// The three panes as the editor lays them out.
struct Panes {
    ScrollSyncState state;
    ScrollSyncGroup group;
    ConflictCompareView ours;
    ConflictCompareView theirs;
    ConflictOutputView output;
    QImage canvas{600, 400, QImage::Format_ARGB32_Premultiplied};

    explicit Panes(ConflictViewModel& model)
        : ours(ConflictSide::ours, model, state, group),
          theirs(ConflictSide::theirs, model, state, group),
          output(model, state, group) {
        for (QWidget* pane : std::initializer_list<QWidget*>{&ours, &theirs, &output}) {
            pane->resize(600, 400);
            pane->show();
        }
        paint();
    }

    void paint() {
        for (ConflictLineTable* table : {&ours.table(), &theirs.table(), &output.table()}) {
            QPainter painter(&canvas);
            table->viewport()->render(&painter);
        }
    }
};

void BM_BuildPanes(benchmark::State& state) {
    auto& model = *editor().model;
    for (auto _ : state) {
        Panes panes(model);
        benchmark::DoNotOptimize(panes.canvas.bits());
    }
}

// The model's share of a click, without panes: what the tables add is the difference.
void BM_ToggleModelOnly(benchmark::State& state) {
    auto& model = *editor().model;
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        model.dispatch(click);
        benchmark::DoNotOptimize(model.selectionVersion());
    }
}

void BM_ToggleAppliedAndPainted(benchmark::State& state) {
    auto& model = *editor().model;
    Panes panes(model);
    const auto click = ConflictToggleAction::line(0, 0, ConflictSide::ours);
    for (auto _ : state) {
        model.dispatch(click);
        panes.paint();
        benchmark::DoNotOptimize(panes.canvas.bits());
    }
}

}  // namespace

BENCHMARK(BM_BuildPanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleModelOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToggleAppliedAndPainted)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Merged and loaded before the first timing.
    editor();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
