// The commit history on screen for the 50,000-commit fixture, offscreen.
//
// Open: a new session over the repository loads the newest 500 or 2,000
// commits (with refs, HEAD and working tree, as opening a repository does),
// the view model builds the rows and the history widget paints its table
// once; beside it git lists the same commits with the engine's format
// (`git log --all --date-order -n N`). Cold: the repository's files dropped
// from the page cache first; warm: the same run repeated.
//
// On the whole history in the table (50,000 rows): one new commit reaches
// the table as one inserted row (never a reset) and is painted; and a scroll
// by one screen, painted, as a user paging through history sees it. The data
// is made and loaded before the first timing.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/BlockingCall.h"
#include "Features/CommitList/CommitListView.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include <kelvane/GitCommand/GitCommand.h>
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

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

constexpr int wholeHistory = FixtureRepository::largeHistoryCommitCount;

std::vector<std::string> gitLog(int limit) {
    return {"log", "-z", "--encoding=UTF-8", "--all", "--date-order", "-n", std::to_string(limit),
            kelvane::GitCommand::commitFormatArgument};
}

// One open repository and its history widget, as a window shows it.
struct Screen {
    Screen(const fs::path& path, int limit, nemora::GitHubAuthManaging& auth, nemora::CrashReporting& crashes,
           nemora::ErrorReporting& alerts, nemora::AnalyticsReporting& analytics, nemora::AppSettings& settings) {
        auto engine = std::make_shared<kelvane::GitRepository>(
            path, std::make_shared<kelvane::ObjectCache>(nemora::RepositoryContext::cacheMaxObjects,
                                                         nemora::RepositoryContext::cacheMaxMemory));
        session = std::make_unique<nemora::RepositorySession>(
            std::make_unique<nemora::RepositoryContext>(engine, path, auth, crashes, nemora::Clock::steady()), alerts,
            analytics, crashes, [] {});
        nemora::testing::waitForTask(session->context().loadInitialData(limit));
        // The search's list of ids is published on a later turn.
        nemora::testing::drainEvents();
        model = std::make_unique<nemora::CommitListViewModel>(*session);
        view = std::make_unique<nemora::CommitListView>(*model, pending, settings);
        view->resize(1200, 800);
        view->show();
        paint();
    }
    ~Screen() {
        view.reset();
        model.reset();
        session->context().cancelBackgroundWork();
        nemora::blockingCallPool().waitForDone();
        session->shutdown();
    }

    void paint() const { view->table().viewport()->repaint(); }
    int rows() const { return view->tableModel().rowCount(); }

    nemora::PendingConfirmationStore pending;
    std::unique_ptr<nemora::RepositorySession> session;
    std::unique_ptr<nemora::CommitListViewModel> model;
    std::unique_ptr<nemora::CommitListView> view;
};

struct Data {
    kelvane::bench::BenchScratch scratch;
    std::optional<FixtureRepository> fixture;
    nemora::testing::FakeGitHubAuthManager auth;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingErrorReporter alerts;
    nemora::NoopAnalyticsReporter analytics;
    QTemporaryDir settingsFolder;
    nemora::UserDefaults defaults{settingsFolder.filePath(QStringLiteral("defaults.json"))};
    nemora::AppSettings settings{defaults};
    // The whole history on screen, for the row and scroll runs.
    std::unique_ptr<Screen> whole;

    Data() {
        fixture.emplace(FixtureRepository::create(FixtureKind::largeHistory, scratch.root() / "large"));
        for (const auto& [name, value] : fixture->environment()) setenv(name.c_str(), value.c_str(), 1);
        // Author pictures would go to the network.
        settings.setShowAuthorAvatars(false);
        whole = open(wholeHistory);
        if (whole->rows() != wholeHistory) throw std::runtime_error("rows: " + std::to_string(whole->rows()));
        for (const int limit : {500, 2000}) {
            const auto listed = kelvane::bench::runGitDirectly(gitLog(limit), path());
            if (listed.exitCode != 0) throw std::runtime_error("git log failed");
        }
    }

    fs::path path() const { return fixture->repository(); }
    std::unique_ptr<Screen> open(int limit) {
        return std::make_unique<Screen>(path(), limit, auth, crashes, alerts, analytics, settings);
    }
};

Data& data() {
    static Data instance;
    return instance;
}

void evictRepositoryFiles() { kelvane::bench::evictFilesUnder(data().path() / ".git"); }

void BM_OpenToPaintedTable(benchmark::State& state) {
    const int limit = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    auto& d = data();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictRepositoryFiles();
            state.ResumeTiming();
        }
        auto screen = d.open(limit);
        state.PauseTiming();
        if (screen->rows() != limit) state.SkipWithError("another row count");
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(limit);
}

void BM_GitLog(benchmark::State& state) {
    const int limit = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictRepositoryFiles();
            state.ResumeTiming();
        }
        const auto result = kelvane::bench::runGitDirectly(gitLog(limit), data().path());
        if (result.exitCode != 0) state.SkipWithError("git failed");
        benchmark::DoNotOptimize(result.output.size());
    }
    state.counters["rows"] = static_cast<double>(limit);
}

// Runs the recomputations already scheduled.
void settle() {
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
}

void BM_OneNewCommitIntoTheWholeHistory(benchmark::State& state) {
    Screen& screen = *data().whole;
    auto& commits = screen.session->context().commitManager();
    const QAbstractItemModel& model = screen.view->tableModel();
    int inserted = 0;
    int resets = 0;
    const auto insertion = QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    const auto reset = QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    kelvane::Commit commit;
    commit.id = std::string(40, 'f');
    commit.title = "one more";
    for (auto _ : state) {
        inserted = 0;
        resets = 0;
        commits.addCommit(commit);
        settle();
        screen.paint();
        state.PauseTiming();
        if (inserted != 1 || resets != 0 || screen.rows() != wholeHistory + 1) {
            state.SkipWithError("not one row inserted");
        }
        commits.removeCommit(commit.id);
        settle();
        state.ResumeTiming();
    }
    QObject::disconnect(insertion);
    QObject::disconnect(reset);
    state.counters["rows"] = static_cast<double>(wholeHistory + 1);
}

void BM_PaintWhileScrolling(benchmark::State& state) {
    Screen& screen = *data().whole;
    QScrollBar* bar = screen.view->table().verticalScrollBar();
    const int page = screen.view->table().viewport()->height();
    int value = 0;
    for (auto _ : state) {
        value = value + page > bar->maximum() ? 0 : value + page;
        bar->setValue(value);
        screen.paint();
    }
    state.counters["rows_per_screen"] = static_cast<double>(page / nemora::CommitTableModel::rowHeight);
}

}  // namespace

BENCHMARK(BM_OpenToPaintedTable)
    ->ArgNames({"limit", "cold"})
    ->ArgsProduct({{500, 2000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GitLog)
    ->ArgNames({"limit", "cold"})
    ->ArgsProduct({{500, 2000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OneNewCommitIntoTheWholeHistory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintWhileScrolling)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The history, the sessions and the first painted table before the first timing.
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data().whole.reset();
    return 0;
}
