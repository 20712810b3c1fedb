/*
 * Shows one file's diff in a widget, in one of four modes that differ in which repository and
 * which change they use. The constructor first settles the folder and the change, cloning the
 * fixture where it has to alter something, then opens a session there and builds the model and the
 * view. It picks a committed file or a working-tree row, selects it and waits for load(). The
 * line-staging mode then stages one line and loads the diff again.
 */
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
#include "Support/Fixtures/FixtureRepository.h"
#include "Tools/Screenshots/SceneChange.h"
#include "Tools/Screenshots/SceneWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace nemora {

namespace {

// The flag is shared: a load that outlives the wait writes nowhere stale.
QCoro::Task<void> loadDiff(DiffViewModel& model, GitFile file, std::shared_ptr<bool> ended) {
    // The flag is raised on both ways out, so a failed load ends the wait as well. The exception
    // still goes on to the handler given to startDetached().
    try {
        auto loading = model.hunksForSelectedFile(file);
        co_await std::move(loading);
    } catch (...) {
        *ended = true;
        throw;
    }
    *ended = true;
}

// Cuts the newline that ends git's output: "abc\n" gives "abc". Text without a newline comes back
// whole, because find() then returns npos.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The working-tree row of `path`: unstaged where it has such a change, else staged.
std::optional<GitFile> workingTreeRow(const WorkingTreeManager& manager, const std::string& path) {
    // The order of the lists makes the preference: a file with both staged and unstaged changes is
    // found in the unstaged list first. A path in neither gives nullopt, which the constructor
    // turns into an error.
    for (const auto* rows : {&manager.unstaged(), &manager.staged()}) {
        const auto found =
            std::find_if(rows->begin(), rows->end(), [&path](const GitFile& row) { return row.path() == path; });
        if (found != rows->end()) return *found;
    }
    return std::nullopt;
}

void writePicture(const QString& path, const QColor& from, const QColor& to) {
    // A new QImage of this kind holds undefined pixels; the gradient fill covers the full
    // rectangle before anything else is drawn.
    QImage image(480, 320, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 320);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawEllipse(QPoint(240, 160), 90, 90);
    // Ended by hand so that the drawing is complete before the image is saved.
    painter.end();
    if (!image.save(path, "PNG")) throw std::runtime_error("cannot write the picture");
}

}  // namespace

DiffViewScene::DiffViewScene(const fixtures::FixtureRepository& fixture, Mode mode, QWidget* parent)
    : QWidget(parent),
      auth_(std::make_unique<SignedOutHosting>()),
      crashes_(std::make_unique<NoopCrashReporter>()),
      errors_(std::make_unique<ErrorPresenter>()),
      defaults_(std::make_unique<UserDefaults>(scratch_.filePath(QStringLiteral("defaults.json")))),
      settings_(std::make_unique<AppSettings>(*defaults_)) {
    // Set before the view is built, so it starts in the wanted layout.
    settings_->setIsSplitView(mode == Mode::split);
    SceneChange change = SceneChange::of(fixture);
    std::filesystem::path folder = fixture.repository();
    if (mode == Mode::image || mode == Mode::lineStaged) {
        // A clone, so the fixture stays as the other pictures expect it.
        folder = scratch_.filePath(QStringLiteral("repo")).toStdString();
        fixture.gitIn(scratch_.path().toStdString(), {"clone", "-q", "--", fixture.repository().string(), folder.string()});
    }
    if (mode == Mode::lineStaged) {
        // The clone has the fixture's commits, not its working tree: the
        // changed file comes along, or in a clean tree gains two lines, one
        // to stage and one left.
        const std::filesystem::path copy = folder / change.path;
        std::filesystem::copy_file(fixture.repository() / change.path, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        // A commit in the change means it was to be shown from history, so the copied file has
        // nothing new to stage. Two lines are added to give it a working-tree change.
        if (change.commit) {
            QFile file(QString::fromStdString(copy.string()));
            if (!file.open(QIODevice::Append) || file.write("A line to stage.\nA line left unstaged.\n") < 0) {
                throw std::runtime_error("cannot change the clone's file");
            }
        }
        // Cleared so that the file is looked up in the working tree further down. With the commit
        // left in place the scene would show history, which has no line to stage.
        change.commit.reset();
    }
    if (mode == Mode::image) {
        QDir(QString::fromStdString(folder.string())).mkpath(QStringLiteral("assets"));
        const QString picture = QString::fromStdString((folder / "assets/logo.png").string());
        // This blue and violet version is committed and its id kept. The file is then overwritten
        // in dark red and black, so the picture tells at a glance whether the preview came from
        // the commit or from the disk.
        writePicture(picture, QColor(0x2f, 0x6f, 0xeb), QColor(0x8e, 0x44, 0xef));
        fixture.gitIn(folder, {"add", "--", "assets/logo.png"});
        fixture.gitIn(folder, {"commit", "-q", "-m", "Add the logo"});
        change = {"assets/logo.png", firstLine(fixture.gitIn(folder, {"rev-parse", "HEAD"}))};
        writePicture(picture, Qt::darkRed, Qt::black);
    }
    // Opened after all the git commands and file changes above, so that the session loads their
    // result.
    open(QString::fromStdString(folder.string()));

    model_ = std::make_unique<DiffViewModel>(*session_);
    view_ = new DiffView(*model_, *settings_, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(mode == Mode::split ? 1100 : 820, 480);

    std::optional<GitFile> file;
    if (change.commit) {
        session_->selection().setSelectedCommitId(*change.commit);
        // The logo first appears in its commit, so it counts as added there; the fixture's own
        // file is shown as modified.
        const auto added = mode == Mode::image ? kelvane::GitChangeType::added() : kelvane::GitChangeType::modified();
        file = GitFile::committed(kelvane::CommittedFile(change.path, added));
    } else {
        file = workingTreeRow(session_->context().workingTreeManager(), change.path);
        if (!file) throw std::runtime_error("the working tree lists no " + change.path);
    }
    model_->setSelectedFile(file);
    bool decoded = false;
    // Connected before the load starts, so a picture decoded during the load is not missed.
    connect(&view_->imagePreview(), &ImageDiffView::imageLoaded, this, [&decoded] { decoded = true; });
    load(*file);
    if (mode == Mode::image) SceneWait::require([&decoded] { return decoded; }, QStringLiteral("decoding the picture"));
    // The slot writes to the local variable decoded, which dies with the constructor. A later
    // imageLoaded would otherwise write to a variable that is gone.
    disconnect(&view_->imagePreview(), &ImageDiffView::imageLoaded, this, nullptr);
    if (mode == Mode::lineStaged) stageFirstChangedLine(*file);
}

DiffViewScene::~DiffViewScene() {
    // Deleted by hand because ~QWidget would do it after the model and the settings are gone. The
    // model then goes before the session is shut down.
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

// Runs the load as a detached task and waits for its flag, so the constructor can go on in plain
// sequence. A load that failed also ends the wait; isRendered() then decides whether there is a
// diff to show. The model must exist already.
void DiffViewScene::load(const GitFile& file) {
    auto ended = std::make_shared<bool>(false);
    startDetached(loadDiff(*model_, file, ended), logUnexpectedFailure);
    SceneWait::require([&ended] { return *ended; }, QStringLiteral("loading the diff"));
    if (!model_->isRendered()) throw std::runtime_error("the diff was not drawn");
}

void DiffViewScene::stageFirstChangedLine(const GitFile& file) {
    for (const HunkRenderModel& hunk : model_->hunkModels()) {
        for (const DiffLineModel& line : hunk.unifiedDiffLines) {
            // Context lines are passed over. Where the constructor appended its two lines to a
            // file ending in a newline, the first match is "+A line to stage." and the other line
            // stays unstaged.
            if (line.prefix != "+" && line.prefix != "-") continue;
            model_->stageLine(line, hunk.hunk, AnalyticsSource::button);
            // Staging goes on after stageLine() returns. The diff is loaded again only when no
            // line is pending, or it could still show the old state.
            SceneWait::require([this] { return model_->pendingLineCount() == 0; }, QStringLiteral("staging the line"));
            // Loaded again as the view's own reload does, to know when it ended.
            load(file);
            // Leaves at once: the reload may have replaced the hunks this loop walks over, so
            // neither hunk nor line is used after it.
            return;
        }
    }
    throw std::runtime_error(file.path() + " has no changed line");
}

}  // namespace nemora
