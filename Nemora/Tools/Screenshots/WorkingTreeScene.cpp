/*
 * Builds a live working-tree screen over a real git repository and leaves the constructor only
 * when the screen is ready to be photographed. The constructor picks a folder for the variant,
 * opens a session on it, puts the composer, model and view on top of that session, and then waits
 * for the listed changes and their counts before it selects a row or opens the popup. Variants
 * that need another repository state work in a clone under scratch_, apart from the fixture's own
 * folder. Teardown goes the other way: view, model, session.
 */
#include "Tools/Screenshots/WorkingTreeScene.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/SignedOutHosting.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/CommitGenerator/CommitMessageGeneratorProtocol.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/FileOpening.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/WorkingTreeView.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Tools/Screenshots/SceneWait.h"

#include <QAbstractButton>
#include <QFile>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>
#include <vector>

namespace nemora {

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
    // QFile::write() returns the bytes taken or -1, so comparing it with the size also reports a
    // short write as a failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

}  // namespace

// Writing, for as long as the picture takes; nothing goes to the network.
class WorkingTreeScene::Generator : public CommitMessageGeneratorProtocol {
public:
    explicit Generator(bool responding) : responding_(responding) {}
    bool isResponding() const override { return responding_; }
    QCoro::Task<CommitMessage> generate(QString, std::optional<QString>, QStringList, int,
                                        base::CancellationToken) override {
        throw std::runtime_error("no messages are written for a picture");
        // Unreachable, but its co_return makes this a coroutine: the exception then travels in the
        // task to whoever awaits it and is not thrown at the call.
        co_return CommitMessage{};
    }

private:
    bool responding_;
};

class WorkingTreeScene::QuietOpener : public FileOpening {
public:
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

// Members are built in declaration order, so scratch_ exists before the path of defaults.json is
// taken from it. Settings live in that temporary folder, apart from those of the person running
// the tool.
WorkingTreeScene::WorkingTreeScene(const fixtures::FixtureRepository& fixture, Variant variant, QWidget* parent)
    : QWidget(parent),
      auth_(std::make_unique<SignedOutHosting>()),
      crashes_(std::make_unique<NoopCrashReporter>()),
      errors_(std::make_unique<ErrorPresenter>()),
      defaults_(std::make_unique<UserDefaults>(scratch_.filePath(QStringLiteral("defaults.json")))),
      settings_(std::make_unique<AppSettings>(*defaults_)),
      opener_(std::make_unique<QuietOpener>()) {
    // The verbosity button hides while an operation runs, as in a fixture
    // stopped in a merge: a clone of its commits runs none.
    const std::filesystem::path folder = variant == Variant::conflicts   ? stoppedMerge(fixture)
                                         : variant == Variant::verbosity ? scratchClone(fixture)
                                                                         : fixture.repository();
    if (!analytics_) analytics_ = std::make_unique<NoopAnalyticsReporter>();
    // Everything passed by reference is a member declared before session_, so it is still alive
    // when session_ is destroyed.
    session_ = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(folder, *auth_, *crashes_), *errors_, *analytics_, *crashes_, [] {});
    loadForScene(session_->context(), 500);

    // A clean working tree lists nothing, counts nothing and has nothing to describe.
    const bool changed = !fixture.gitIn(folder, {"status", "--porcelain"}).empty();
    auto composer = std::make_unique<CommitSectionViewModel>(
        *session_, std::make_shared<Generator>(variant == Variant::generating), [] { return 2; });
    // The other two variants leave the composer's fields as they were built.
    if (changed && (variant == Variant::normal || variant == Variant::verbosity)) {
        composer->setCommitMessage(QStringLiteral("Teach the parser about empty sections"));
        composer->setCommitBody(QStringLiteral("An empty section used to end the file early."));
    }
    // Taken before the move below empties composer; the view then gets the same object as the
    // model.
    CommitSectionViewModel* shownComposer = composer.get();
    model_ = std::make_unique<WorkingTreeViewModel>(*session_, std::move(composer));
    view_ = new WorkingTreeView(*model_, shownComposer, *session_, *settings_, *opener_, Clock::steady(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(420, 720);
    // The scene has to be shown before the popup step: isVisible() on the button is false while a
    // parent is hidden.
    show();
    // Over a clean tree both lists stay empty and this wait could not succeed, so it is skipped.
    if (changed) {
        SceneWait::require([&] { return !model_->unstaged().empty() || !model_->staged().empty(); },
                           QStringLiteral("listing the changes"));
    }
    // Changed lines are counted; the merge's conflicted files are not.
    if (variant != Variant::conflicts && !fixture.gitIn(folder, {"diff", "HEAD", "--numstat"}).empty()) {
        // A lone untracked file shows in the status but not in a diff against HEAD, so the check
        // above skips this wait for it.
        SceneWait::require([&] { return model_->lineStats().added + model_->lineStats().removed > 0; },
                           QStringLiteral("counting the changed lines"));
    }
    if (variant != Variant::generating && !model_->unstaged().empty()) {
        model_->setSelectedUnstagedRows({model_->unstaged().front().id()});
    }
    if (variant == Variant::verbosity) {
        auto* button = view_->findChild<QAbstractButton*>(QStringLiteral("verbosityButton"));
        // Stops the scene here, since a picture without the popup would not show what the variant
        // is for.
        if (!button || !button->isVisible()) throw std::runtime_error("the composer shows no verbosity button");
        button->click();
    }
}

WorkingTreeScene::~WorkingTreeScene() {
    // As a child widget the view would otherwise go in ~QWidget, after the members it was given
    // references to. The model goes next, because it was built on the session.
    delete view_;
    model_.reset();
    if (session_) session_->shutdown();
}

// A clone carries commits only, so uncommitted changes and a merge in progress stay behind in the
// fixture. The folder name is fixed and git refuses a non-empty target, so one scene can clone
// once.
std::filesystem::path WorkingTreeScene::scratchClone(const fixtures::FixtureRepository& fixture) {
    const std::filesystem::path clone = scratch_.filePath(QStringLiteral("clone")).toStdString();
    fixture.gitIn(scratch_.path().toStdString(), {"clone", "-q", "--", fixture.repository().string(), clone.string()});
    return clone;
}

// Both branches start at the same commit and give the same two files different contents, so git
// cannot combine either file and leaves both conflicted.
std::filesystem::path WorkingTreeScene::stoppedMerge(const fixtures::FixtureRepository& fixture) {
    const std::filesystem::path clone = scratchClone(fixture);
    // Passes on the exit code a step must end with: 0 except for the merge.
    const auto git = [&](const std::vector<std::string>& arguments, int expectedExitCode = 0) {
        fixture.gitIn(clone, arguments, expectedExitCode);
    };
    const auto write = [&clone](const char* path, const QByteArray& content) {
        if (!writeFile(QString::fromStdString((clone / path).string()), content)) {
            throw std::runtime_error(std::string("cannot write ") + path);
        }
    };
    git({"checkout", "-q", "-b", "theirs"});
    write("README.md", "Their introduction\n");
    write("NOTES.md", "Their notes\n");
    git({"add", "--", "README.md", "NOTES.md"});
    git({"commit", "-q", "-m", "Theirs"});
    // The dash returns to the branch checked out before, so the fixture's branch name need not be
    // known here.
    git({"checkout", "-q", "-"});
    write("README.md", "Our introduction\n");
    write("NOTES.md", "Our notes\n");
    git({"add", "--", "README.md", "NOTES.md"});
    git({"commit", "-q", "-m", "Ours"});
    // The merge stops on the conflicts: its failure is the point.
    git({"merge", "-q", "theirs"}, 1);
    return clone;
}

}  // namespace nemora
