#include "Tools/Screenshots/DiffViewScene.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/SignedOutHosting.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Diff/ImageDiffView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace nemora {

namespace {

QCoro::Task<void> loadDiff(DiffViewModel& model, GitFile file) {
    auto loading = model.hunksForSelectedFile(file);
    co_await std::move(loading);
}

QString runGit(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), folder} + arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        throw std::runtime_error("git " + arguments.join(' ').toStdString() + " failed");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void writePicture(const QString& path, const QColor& from, const QColor& to) {
    QImage image(480, 320, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 320);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(QPoint(240, 160), 90, 90);
    painter.end();
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write the picture");
}

}  // namespace

DiffViewScene::DiffViewScene(const QString& repositoryPath, Mode mode, QWidget* parent)
    : QWidget(parent),
      auth_(std::make_unique<SignedOutHosting>()),
      crashes_(std::make_unique<NoopCrashReporter>()),
      errors_(std::make_unique<ErrorPresenter>()),
      defaults_(std::make_unique<UserDefaults>(scratch_.filePath(QStringLiteral("defaults.json")))),
      settings_(std::make_unique<AppSettings>(*defaults_)) {
    settings_->setIsSplitView(mode == Mode::split);
    QString folder = repositoryPath;
    std::optional<std::string> commit;
    if (mode == Mode::image || mode == Mode::lineStaged) {
        // A clone, so the fixture stays as the other pictures expect it.
        folder = scratch_.filePath(QStringLiteral("repo"));
        runGit(scratch_.path(), {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--"), repositoryPath, folder});
        // The clone has the fixture's commits, not its working tree.
        QFile::remove(folder + QStringLiteral("/src/app.c"));
        if (!QFile::copy(repositoryPath + QStringLiteral("/src/app.c"), folder + QStringLiteral("/src/app.c"))) {
            throw std::runtime_error("cannot copy src/app.c");
        }
    }
    if (mode == Mode::image) {
        QDir(folder).mkpath(QStringLiteral("assets"));
        const QString picture = folder + QStringLiteral("/assets/logo.png");
        writePicture(picture, QColor(0x2f, 0x6f, 0xeb), QColor(0x8e, 0x44, 0xef));
        runGit(folder, {QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("assets/logo.png")});
        runGit(folder, {QStringLiteral("-c"), QStringLiteral("user.name=Sample"), QStringLiteral("-c"),
                     QStringLiteral("user.email=sample@example.com"), QStringLiteral("commit"), QStringLiteral("-q"),
                     QStringLiteral("-m"), QStringLiteral("Add the logo")});
        commit = runGit(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).toStdString();
        writePicture(picture, Qt::darkRed, Qt::black);
    }
    open(folder);

    model_ = std::make_unique<DiffViewModel>(*session_);
    view_ = new DiffView(*model_, *settings_, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(mode == Mode::split ? 1100 : 820, 480);

    std::optional<GitFile> file;
    if (commit) {
        session_->selection().setSelectedCommitId(*commit);
        file = GitFile::committed(kelvane::CommittedFile("assets/logo.png", kelvane::GitChangeType::added()));
    } else {
        const auto& unstaged = session_->context().workingTreeManager().unstaged();
        const auto found = std::find_if(unstaged.begin(), unstaged.end(),
                                        [](const GitFile& row) { return row.path() == "src/app.c"; });
        if (found == unstaged.end()) throw std::runtime_error("the fixture has no unstaged src/app.c");
        file = *found;
    }
    model_->setSelectedFile(file);
    bool decoded = false;
    connect(&view_->imagePreview(), &ImageDiffView::imageLoaded, this, [&decoded] { decoded = true; });
    startDetached(loadDiff(*model_, *file), logUnexpectedFailure);
    waitFor([this] { return model_->isRendered(); }, "the diff");
    if (mode == Mode::image) waitFor([&decoded] { return decoded; }, "the picture");
    disconnect(&view_->imagePreview(), &ImageDiffView::imageLoaded, this, nullptr);
    if (mode == Mode::lineStaged) stageFirstChangedLine();
}

DiffViewScene::~DiffViewScene() {
    delete view_;
    model_.reset();
    if (session_) session_->shutdown();
}

void DiffViewScene::open(const QString& repositoryPath) {
    if (!analytics_) analytics_ = std::make_unique<NoopAnalyticsReporter>();
    session_ = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(repositoryPath.toStdString(), *auth_, *crashes_), *errors_, *analytics_,
        *crashes_, [] {});
    loadForScene(session_->context(), 100);
}

void DiffViewScene::stageFirstChangedLine() {
    for (const HunkRenderModel& hunk : model_->hunkModels()) {
        for (const DiffLineModel& line : hunk.unifiedDiffLines) {
            if (line.prefix != "+" && line.prefix != "-") continue;
            model_->stageLine(line, hunk.hunk, AnalyticsSource::button);
            waitFor([this] { return model_->pendingLineCount() == 0; }, "the staged line");
            // The reload after git staged it.
            const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            waitFor([settle] { return std::chrono::steady_clock::now() > settle; }, "the reload");
            waitFor([this] { return model_->isRendered(); }, "the diff after staging");
            return;
        }
    }
    throw std::runtime_error("src/app.c has no changed line");
}

void DiffViewScene::waitFor(const std::function<bool()>& condition, const char* what) {
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!condition()) {
        if (deadline.hasExpired()) throw std::runtime_error(std::string(what) + " did not load in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace nemora
