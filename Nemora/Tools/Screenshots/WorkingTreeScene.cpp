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

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QVBoxLayout>

#include <stdexcept>

namespace nemora {

namespace {

// Runs git with an argument list in `folder`; true when it exited 0. The
// scene's commits carry an identity of their own: the user may have none.
bool gitSucceeds(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("git"));
    process.setArguments(QStringList{QStringLiteral("-C"), folder, QStringLiteral("-c"),
                                     QStringLiteral("user.name=Nemora"), QStringLiteral("-c"),
                                     QStringLiteral("user.email=screenshots@nemora.invalid"), QStringLiteral("-c"),
                                     QStringLiteral("commit.gpgsign=false")} +
                         arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

void processEventsUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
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

WorkingTreeScene::WorkingTreeScene(const QString& repositoryPath, Variant variant, QWidget* parent)
    : QWidget(parent),
      auth_(std::make_unique<SignedOutHosting>()),
      crashes_(std::make_unique<NoopCrashReporter>()),
      errors_(std::make_unique<ErrorPresenter>()),
      defaults_(std::make_unique<UserDefaults>(scratch_.filePath(QStringLiteral("defaults.json")))),
      settings_(std::make_unique<AppSettings>(*defaults_)),
      opener_(std::make_unique<QuietOpener>()) {
    const QString folder = variant == Variant::conflicts ? stoppedMerge(repositoryPath) : repositoryPath;
    if (!analytics_) analytics_ = std::make_unique<NoopAnalyticsReporter>();
    session_ = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(folder.toStdString(), *auth_, *crashes_), *errors_, *analytics_,
        *crashes_, [] {});
    loadForScene(session_->context(), 500);

    auto composer = std::make_unique<CommitSectionViewModel>(
        *session_, std::make_shared<Generator>(variant == Variant::generating), [] { return 2; });
    if (variant == Variant::normal) {
        composer->setCommitMessage(QStringLiteral("Teach the parser about empty sections"));
        composer->setCommitBody(QStringLiteral("An empty section used to end the file early."));
    }
    CommitSectionViewModel* shownComposer = composer.get();
    model_ = std::make_unique<WorkingTreeViewModel>(*session_, std::move(composer));
    view_ = new WorkingTreeView(*model_, shownComposer, *session_, *settings_, *opener_, Clock::steady(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(420, 720);
    show();
    processEventsUntil([&] { return !model_->unstaged().empty() || !model_->staged().empty(); });
    // The fixture's changes have lines to count; the merge's conflicted files are not counted.
    if (variant != Variant::conflicts) {
        processEventsUntil([&] { return model_->lineStats().added + model_->lineStats().removed > 0; });
    }
    if (variant == Variant::normal && !model_->unstaged().empty()) {
        model_->setSelectedUnstagedRows({model_->unstaged().front().id()});
    }
}

WorkingTreeScene::~WorkingTreeScene() {
    delete view_;
    model_.reset();
    if (session_) session_->shutdown();
}

QString WorkingTreeScene::stoppedMerge(const QString& repositoryPath) {
    const QString clone = scratch_.filePath(QStringLiteral("conflicts"));
    const QString readme = clone + QStringLiteral("/README.md");
    const QString notes = clone + QStringLiteral("/NOTES.md");
    const bool ready =
        gitSucceeds(repositoryPath, {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--"), repositoryPath, clone}) &&
        gitSucceeds(clone, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("theirs")}) &&
        writeFile(readme, "Their introduction\n") && writeFile(notes, "Their notes\n") &&
        gitSucceeds(clone, {QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("README.md"), QStringLiteral("NOTES.md")}) &&
        gitSucceeds(clone, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Theirs")}) &&
        gitSucceeds(clone, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-")}) &&
        writeFile(readme, "Our introduction\n") && writeFile(notes, "Our notes\n") &&
        gitSucceeds(clone, {QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("README.md"), QStringLiteral("NOTES.md")}) &&
        gitSucceeds(clone, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Ours")});
    // The merge stops on the conflicts: its failure is the point.
    if (!ready || gitSucceeds(clone, {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("theirs")})) {
        throw std::runtime_error("the merge conflict could not be set up");
    }
    return clone;
}

}  // namespace nemora
