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
#include "Tools/Screenshots/ScreenshotContext.h"
#include "Tools/Screenshots/ScreenshotSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace nemora {

namespace {

using Progress = ConflictBatchResolveProgress;
using State = Progress::FileState;

// What the sheet stands on, released with the window.
class SheetOwner final : public QObject {
public:
    explicit SheetOwner(QObject* parent) : QObject(parent) {}
    ~SheetOwner() override {
        delete sheet.data();
        model.reset();
        base.reset();
    }

    // The scene's repository.
    QTemporaryDir folder;
    Progress progress;
    std::unique_ptr<ScreenshotSession> base;
    std::unique_ptr<ConflictViewModel> model;
    QPointer<ConflictSuggestionsSheet> sheet;
};

void git(const QString& repo, const QStringList& arguments) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), repo);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(repo);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Nemora"),
                                                     QStringLiteral("-c"), QStringLiteral("user.email=nemora@example.com"),
                                                     QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main")} +
                                             arguments);
    process.waitForFinished(30000);
}

void write(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the scene file");
    file.write(text.toUtf8());
}

// A small source file whose two sides changed the same three functions.
QString source(const QString& side) {
    const QString greet = side.isEmpty() ? QStringLiteral("Hello") : side == QLatin1String("ours")
                                                                          ? QStringLiteral("Hello there")
                                                                          : QStringLiteral("Hi");
    const QString limit = side.isEmpty() ? QStringLiteral("10") : side == QLatin1String("ours") ? QStringLiteral("20")
                                                                                               : QStringLiteral("25");
    const QString log = side.isEmpty() ? QStringLiteral("print") : side == QLatin1String("ours")
                                                                      ? QStringLiteral("logger.info")
                                                                      : QStringLiteral("log.debug");
    return QStringLiteral("import logging\n\n\ndef greet(name):\n    return \"%1, \" + name\n\n\n"
                          "def retries():\n    return 3\n\n\ndef limit():\n    return %2\n\n\n"
                          "def timeout():\n    return 30\n\n\ndef report(value):\n    %3(value)\n")
        .arg(greet, limit, log);
}

QCoro::Task<void> prepare(RepositorySession& session, ConflictViewModel& model, GitFile file, bool& done) {
    try {
        auto loading = session.context().loadInitialData(100);
        co_await std::move(loading);
        auto opening = model.loadFile(std::move(file));
        co_await std::move(opening);
    } catch (...) {
        done = true;
        throw;
    }
    done = true;
}

}  // namespace

QWidget* makeSuggestionsSheetScene(ScreenshotContext& context) {
    auto* owner = new SheetOwner(&context.window);
    const QString repo = owner->folder.filePath(QStringLiteral("repo"));
    QDir().mkpath(repo);
    const QString path = repo + QStringLiteral("/service.py");
    git(repo, {QStringLiteral("init"), QStringLiteral("-q")});
    write(path, source({}));
    git(repo, {QStringLiteral("add"), QStringLiteral(".")});
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("base")});
    git(repo, {QStringLiteral("checkout"), QStringLiteral("-qb"), QStringLiteral("feature")});
    write(path, source(QStringLiteral("theirs")));
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("theirs")});
    git(repo, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(path, source(QStringLiteral("ours")));
    git(repo, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("ours")});
    git(repo, {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("feature")});

    owner->base = std::make_unique<ScreenshotSession>(repo.toStdString());
    RepositorySession& session = owner->base->session();
    owner->model = std::make_unique<ConflictViewModel>(session);

    ConflictResolveSummary summary;
    summary.hunkCount = 3;
    summary.appliedCount = 1;
    summary.manualCount = 2;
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
    session.uiState().setBatchResolve(&owner->progress);

    bool done = false;
    startDetached(prepare(session, *owner->model, file, done), logUnexpectedFailure);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    session.context().cancelBackgroundWork();
    if (owner->model->suggestions().empty()) throw std::runtime_error("the scene's suggestions were not adopted");

    owner->sheet = new ConflictSuggestionsSheet(*owner->model, summary, file, [](int) {}, &context.window);
    owner->sheet->setWindowModality(Qt::NonModal);
    owner->sheet->resize(ConflictSuggestionsSheet::idealWidth, ConflictSuggestionsSheet::idealHeight);
    return owner->sheet;
}

QWidget* makeBatchProgressScene(ScreenshotContext& context) {
    auto* progress = new Progress(&context.window);
    const auto file = [](const char* path) {
        return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted());
    };
    ConflictResolveSummary review;
    review.hunkCount = 4;
    review.appliedCount = 2;
    review.manualCount = 2;
    progress->setFiles({
        {file("Sources/App/AppDelegate.swift"), State::of(State::Case::resolved), std::nullopt},
        {file("Sources/Networking/RequestBuilder.swift"), State::needsReview(review), std::nullopt},
        {file("docs/setup.md"), State::of(State::Case::notContentConflict), std::nullopt},
        {file("Package.resolved"),
         State::failed(QStringLiteral("The model's answer did not contain a resolution for every conflict block.")),
         std::nullopt},
        {file("Tests/RequestBuilderTests.swift"), State::of(State::Case::deleted), std::nullopt},
        {file("README.md"), State::of(State::Case::cancelled), std::nullopt},
    });
    progress->setRound(2);
    progress->finish(Progress::Finish::needsAttention);

    auto* view = new ConflictBatchProgressView(*progress, Clock::steady(), &context.window);
    view->setWindowFlag(Qt::Window);
    view->setConflictedPaths({"Sources/Networking/RequestBuilder.swift", "docs/setup.md", "Package.resolved"});
    view->resize(720, 560);
    return view;
}

QWidget* makeRepositoryBatchProgressScene(ScreenshotContext& context) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), *context.repositoryPath, QStringLiteral("status"),
                                      QStringLiteral("--porcelain"), QStringLiteral("-z"), QStringLiteral("-uall")});
    if (!git.waitForFinished(10000) || git.exitCode() != 0) throw std::runtime_error("git status failed");
    std::vector<Progress::FileProgress> files;
    const QList<QByteArray> entries = git.readAllStandardOutput().split('\0');
    for (const QByteArray& entry : entries) {
        if (entry.size() < 4) continue;
        const std::string path = entry.mid(3).toStdString();
        // Every other row fails with words about its file.
        const State state = files.size() % 2 == 0
                                ? State::of(State::Case::resolved)
                                : State::failed(QStringLiteral("The answer for ") + QString::fromStdString(path) +
                                                QStringLiteral(" left markers in it\nsee the file"));
        files.push_back({kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted()), state,
                         std::nullopt});
    }
    auto* progress = new Progress(&context.window);
    progress->setFiles(std::move(files));
    progress->finish(Progress::Finish::needsAttention);
    auto* view = new ConflictBatchProgressView(*progress, Clock::steady(), &context.window);
    view->setWindowFlag(Qt::Window);
    view->resize(720, 560);
    return view;
}

}  // namespace nemora
