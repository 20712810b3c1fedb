/*
 * Builds four windows about resolving conflicts: one suggestions sheet and three batch progress
 * pages. The sheet is the costly one: it needs a real stopped merge, a session over it and an
 * opened file, and its suggestions are written by hand and reach the model through the session's
 * batch state. The progress pages need no session; each fills a progress object with rows and
 * hands it to batchProgressView(). What the scenes create is parented to the context's window, so
 * it outlives the functions that return it.
 */
#include "Tools/Screenshots/ConflictScenes.h"

#include "App/Shell/MainWindow.h"
#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/Conflict/Batch/ConflictBatchProgressView.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/Suggestions/ConflictSuggestionsSheet.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/SceneWait.h"
#include "Tools/Screenshots/ScreenshotContext.h"
#include "Tools/Screenshots/ScreenshotSession.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nemora {

namespace {

using Progress = ConflictBatchResolveProgress;
using State = Progress::FileState;

// What the sheet stands on, released with the window.
class SheetOwner final : public QObject {
public:
    explicit SheetOwner(QObject* parent) : QObject(parent) {}
    // The sheet is built on the model and the model on the session, so they go in that order. The
    // sheet is also a child of the window and may be gone already; the QPointer is then null and
    // the delete does nothing.
    ~SheetOwner() override {
        delete sheet.data();
        model.reset();
        base.reset();
    }

    // The scene's repository.
    QTemporaryDir folder;
    // The session's UI state is given a pointer to this object. It is a member, so it is still
    // there when the destructor's body releases the session.
    Progress progress;
    std::unique_ptr<ScreenshotSession> base;
    std::unique_ptr<ConflictViewModel> model;
    QPointer<ConflictSuggestionsSheet> sheet;
};

// Replaces the file's whole content and closes it on return, so a git command run next sees the
// new text.
void write(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the scene file");
    file.write(text.toUtf8());
}

// A small source file whose two sides changed the same three functions.
QString source(const QString& side) {
    // An empty side gives the common ancestor, "ours" the main branch, and anything else the other
    // branch. For "ours" the file returns "Hello there, " + name, has a limit of 20 and calls
    // logger.info(value).
    const QString greet = side.isEmpty() ? QStringLiteral("Hello") : side == QLatin1String("ours")
                                                                          ? QStringLiteral("Hello there")
                                                                          : QStringLiteral("Hi");
    const QString limit = side.isEmpty() ? QStringLiteral("10") : side == QLatin1String("ours") ? QStringLiteral("20")
                                                                                               : QStringLiteral("25");
    const QString log = side.isEmpty() ? QStringLiteral("print") : side == QLatin1String("ours")
                                                                      ? QStringLiteral("logger.info")
                                                                      : QStringLiteral("log.debug");
    // retries() and timeout() are the same on every side. They stand between the three changed
    // functions, so the merge yields separate blocks, in the order greet, limit, report.
    return QStringLiteral("import logging\n\n\ndef greet(name):\n    return \"%1, \" + name\n\n\n"
                          "def retries():\n    return 3\n\n\ndef limit():\n    return %2\n\n\n"
                          "def timeout():\n    return 30\n\n\ndef report(value):\n    %3(value)\n")
        .arg(greet, limit, log);
}

// The flag is shared: an opening that outlives the wait writes nowhere stale.
QCoro::Task<void> openFile(ConflictViewModel& model, GitFile file, std::shared_ptr<bool> ended) {
    // The flag is raised on failure too, or the caller would wait for an opening that is already
    // over. The exception is passed on to the handler given to startDetached(). The model is held
    // by reference and must outlive the task.
    try {
        auto opening = model.loadFile(std::move(file));
        co_await std::move(opening);
    } catch (...) {
        *ended = true;
        throw;
    }
    *ended = true;
}

// The batch sheet over `progress`, its buttons acting on nothing.
ConflictBatchProgressView* batchProgressView(ScreenshotContext& context, Progress& progress) {
    auto* view = new ConflictBatchProgressView(progress, Clock::steady(), &context.window);
    // With a parent alone the view would be drawn inside the main window. The flag makes it a
    // window of its own, while the parent still owns it.
    view->setWindowFlag(Qt::Window);
    view->resize(720, 560);
    return view;
}

kelvane::WorkingTreeFile conflicted(const std::string& path) {
    return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted());
}

}  // namespace

QWidget* makeSuggestionsSheetScene(ScreenshotContext& context) {
    // Owned by the window, so the scratch repository, the session and the model stay alive after
    // this function returns the sheet.
    auto* owner = new SheetOwner(&context.window);
    const fixtures::FixtureRepository& fixture = context.requireFixture();
    const std::filesystem::path repo = owner->folder.filePath(QStringLiteral("repo")).toStdString();
    const auto git = [&](const std::vector<std::string>& arguments, int expectedExitCode = 0) {
        fixture.gitIn(repo, arguments, expectedExitCode);
    };
    const QString path = QString::fromStdString((repo / "service.py").string());
    // Run from the parent folder, because repo does not exist until this command creates it. The
    // later commands run inside it.
    fixture.gitIn(owner->folder.path().toStdString(), {"init", "-q", "--", "repo"});
    write(path, source({}));
    git({"add", "."});
    git({"commit", "-qm", "base"});
    git({"checkout", "-qb", "feature"});
    write(path, source(QStringLiteral("theirs")));
    // The -a option stages the tracked file, so no separate add is needed after the first commit.
    git({"commit", "-qam", "theirs"});
    git({"checkout", "-q", "main"});
    write(path, source(QStringLiteral("ours")));
    git({"commit", "-qam", "ours"});
    // The merge stops on the conflict: its failure is the point.
    git({"merge", "-q", "feature"}, 1);

    // Made after the merge has stopped, so the session starts on a repository that is already in
    // conflict.
    owner->base = std::make_unique<ScreenshotSession>(repo);
    RepositorySession& session = owner->base->session();
    owner->model = std::make_unique<ConflictViewModel>(session);

    // Written by hand to agree with the scratch file: three blocks, one applied and two left to
    // the user.
    ConflictResolveSummary summary;
    summary.hunkCount = 3;
    summary.appliedCount = 1;
    summary.manualCount = 2;
    // The entries follow the order of the blocks: the first is about greet, the empty one stands
    // at limit, and the last is about report. Reordering the functions in source() would put the
    // texts beside the wrong block.
    summary.suggestions = {
        ConflictSuggestion{"Both branches reworded the greeting. The incoming branch's shorter wording matches the "
                           "rest of the module, and the name separator is kept.",
                           0.82,
                           {"    return \"Hi, \" + name"},
                           {ConflictOutsideEdit{"import logging\n", "import logging\nimport textwrap\n"}}},
        std::nullopt,
        ConflictSuggestion{"One side switched to the module logger, the other to a debug log. Neither says which "
                           "level the report should use.",
                           0.45,
                           {"    logger.info(value)"},
                           {}},
    };
    const auto file = GitFile::unstaged(
        kelvane::WorkingTreeFile("service.py", std::nullopt, kelvane::GitChangeType::conflicted()));
    owner->progress.setFiles({{*file.workingTreeFile(), State::needsReview(summary), std::nullopt}});
    owner->progress.finish(Progress::Finish::needsAttention);
    // Registered before the file is opened, because the model is expected to take its suggestions
    // from here while opening. The check after the wait fails the scene if it did not.
    session.uiState().setBatchResolve(&owner->progress);

    loadForScene(session.context(), 100);
    auto ended = std::make_shared<bool>(false);
    startDetached(openFile(*owner->model, file, ended), logUnexpectedFailure);
    // The flag says that the opening ended, not that it worked. Success is judged by the
    // suggestions check that follows.
    SceneWait::require([&ended] { return *ended; }, QStringLiteral("opening the conflicted file"));
    if (owner->model->suggestions().empty()) throw std::runtime_error("the scene's suggestions were not adopted");

    owner->sheet = new ConflictSuggestionsSheet(*owner->model, summary, file, [](int) {}, &context.window);
    // Non-modal, so the sheet does not block input to the application's other windows.
    owner->sheet->setWindowModality(Qt::NonModal);
    owner->sheet->resize(ConflictSuggestionsSheet::idealWidth, ConflictSuggestionsSheet::idealHeight);
    return owner->sheet;
}

QWidget* makeBatchProgressScene(ScreenshotContext& context) {
    // A child of the window, since the returned view goes on using it after this function ends.
    auto* progress = new Progress(&context.window);
    ConflictResolveSummary review;
    review.hunkCount = 4;
    review.appliedCount = 2;
    review.manualCount = 2;
    // Six outcomes of a finished round. The resolving and pending states appear in
    // makeRunningBatchProgressScene() instead.
    progress->setFiles({
        {conflicted("Sources/App/AppDelegate.swift"), State::of(State::Case::resolved), std::nullopt},
        {conflicted("Sources/Networking/RequestBuilder.swift"), State::needsReview(review), std::nullopt},
        {conflicted("docs/setup.md"), State::of(State::Case::notContentConflict), std::nullopt},
        {conflicted("Package.resolved"),
         State::failed(QStringLiteral("The model's answer did not contain a resolution for every conflict block.")),
         std::nullopt},
        {conflicted("Tests/RequestBuilderTests.swift"), State::of(State::Case::deleted), std::nullopt},
        {conflicted("README.md"), State::of(State::Case::cancelled), std::nullopt},
    });
    progress->setRound(2);
    progress->finish(Progress::Finish::needsAttention);
    ConflictBatchProgressView* view = batchProgressView(context, *progress);
    // Three of the six paths: the rows that need review, are no content conflict or failed. The
    // resolved, deleted and cancelled rows are left out.
    view->setConflictedPaths({"Sources/Networking/RequestBuilder.swift", "docs/setup.md", "Package.resolved"});
    return view;
}

QWidget* makeRunningBatchProgressScene(ScreenshotContext& context) {
    auto* progress = new Progress(&context.window);
    // Twenty seconds in the past, so the two resolving rows look well under way and not just
    // begun.
    const auto startedAt = std::chrono::steady_clock::now() - std::chrono::seconds(20);
    progress->setFiles({
        {conflicted("src/app.c"), State::of(State::Case::resolved), std::nullopt},
        {conflicted("README.md"), State::of(State::Case::resolving), startedAt},
        {conflicted("config.ini"), State::of(State::Case::resolving), startedAt},
        {conflicted("docs/guide.md"), State::of(State::Case::pending), std::nullopt},
    });
    // The round gets a task and, unlike in the other two progress scenes, no finish(), so the page
    // shows it as still running.
    progress->setTask(base::CancellationToken());
    return batchProgressView(context, *progress);
}

QWidget* makeRepositoryBatchProgressScene(ScreenshotContext& context) {
    // With -z the entries end in a NUL and paths come unquoted, so names with spaces or non-ASCII
    // letters arrive as they are on disk. -uall lists the files inside untracked folders one by
    // one.
    const std::string status = context.requireFixture().git({"status", "--porcelain", "-z", "-uall"});
    std::vector<Progress::FileProgress> files;
    for (const QByteArray& entry : QByteArray::fromStdString(status).split('\0')) {
        // A status entry is two letters, a space and a path, so at least four bytes: " M
        // src/app.c" gives "src/app.c" from byte 3. The empty piece after the last NUL is dropped
        // here.
        if (entry.size() < 4) continue;
        const std::string path = entry.mid(3).toStdString();
        // Every other row fails with words about its file.
        const State state = files.size() % 2 == 0
                                ? State::of(State::Case::resolved)
                                : State::failed(QStringLiteral("The answer for ") + QString::fromStdString(path) +
                                                QStringLiteral(" left markers in it\nsee the file"));
        // The state above was chosen from the size before this push, which is the row's index: row
        // 0 is resolved, row 1 failed, row 2 resolved.
        files.push_back({conflicted(path), state, std::nullopt});
    }
    auto* progress = new Progress(&context.window);
    progress->setFiles(std::move(files));
    progress->finish(Progress::Finish::needsAttention);
    return batchProgressView(context, *progress);
}

}  // namespace nemora
