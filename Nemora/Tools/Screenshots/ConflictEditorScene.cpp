/*
 * Makes a small C repository whose two branches change the same two functions, merges them so that
 * git stops, and shows the result in a conflict editor. The git work comes first, because the
 * session is loaded from the folder as the failed merge left it. The model and the view follow,
 * the file is opened, and once its hunks are there one line is chosen through the model.
 * Everything lives in a temporary folder owned by the scene.
 */
#include "Tools/Screenshots/ConflictEditorScene.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/SignedOutHosting.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictView.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Tools/Screenshots/SceneWait.h"

#include <QDir>
#include <QFile>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>
#include <vector>

namespace nemora {

namespace {

// Relative to the repository root. The same text names the file on disk, the argument of git add
// and the row given to the view, so the three cannot drift apart.
constexpr auto path = "src/greeting.c";

// Builds the whole file around two function bodies. Each body must be complete lines ending in a
// newline, since the closing brace is appended directly after it.
QString source(const QString& greeting, const QString& farewell) {
    QString text = QStringLiteral("#include <stdio.h>\n\n");
    text += QStringLiteral("static const char *name(int argc, char **argv) {\n"
                           "    return argc > 1 ? argv[1] : \"world\";\n}\n\n");
    text += QStringLiteral("static void greet(const char *who) {\n") + greeting + QStringLiteral("}\n\n");
    // These 24 unchanged lines (six functions of four lines) keep greet and leave far enough apart
    // for git to report two conflict blocks instead of one. For i = 2 both markers become 2: step2
    // returns value * 2 + 1.
    for (int i = 1; i <= 6; ++i) {
        text += QStringLiteral("static int step%1(int value) {\n    return value * %1 + 1;\n}\n\n").arg(i);
    }
    text += QStringLiteral("static void leave(const char *who) {\n") + farewell + QStringLiteral("}\n\n");
    text += QStringLiteral("int main(int argc, char **argv) {\n    greet(name(argc, argv));\n"
                           "    leave(name(argc, argv));\n    return 0;\n}\n");
    return text;
}

}  // namespace

// Replaces the whole file, so no text of the previous version remains. The src folder must exist
// already. The file is closed on return, before the git add that follows reads it.
void ConflictEditorScene::write(const QString& content) {
    QFile file(repository_ + QLatin1Char('/') + QLatin1String(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the scratch file");
    file.write(content.toUtf8());
}

ConflictEditorScene::ConflictEditorScene(const fixtures::FixtureRepository& fixture, QWidget* parent)
    : QWidget(parent), repository_(scratch_.filePath(QStringLiteral("repo"))), auth_(std::make_unique<SignedOutHosting>()),
      crashes_(std::make_unique<NoopCrashReporter>()), errors_(std::make_unique<ErrorPresenter>()) {
    QDir().mkpath(repository_ + QStringLiteral("/src"));
    // The folder is copied into the lambda, the fixture is used by reference. Commands are
    // expected to exit with 0 unless the caller says otherwise, as the merge below does.
    const auto git = [&fixture, folder = repository_.toStdString()](const std::vector<std::string>& arguments,
                                                                     int expectedExitCode = 0) {
        fixture.gitIn(folder, arguments, expectedExitCode);
    };
    // No branch name is given here, so the checkout of main further down relies on the git
    // configuration in force naming the first branch main.
    git({"init", "-q"});
    // Has to be set before the merge, which is when git writes the markers. With diff3 each
    // conflict block also carries the common ancestor's text.
    git({"config", "merge.conflictStyle", "diff3"});
    const auto commit = [&](const QString& greeting, const QString& farewell, const std::string& message) {
        write(source(greeting, farewell));
        git({"add", "--", path});
        git({"commit", "-q", "-m", message});
    };
    commit(QStringLiteral("    printf(\"Hello, %s\\n\", who);\n"), QStringLiteral("    printf(\"Bye\\n\");\n"),
           "Greet and leave");
    git({"checkout", "-q", "-b", "polite"});
    commit(QStringLiteral("    printf(\"Good morning, %s!\\n\", who);\n"),
           QStringLiteral("    printf(\"Goodbye, %s.\\n\", who);\n    fflush(stdout);\n"), "Be polite");
    // Going back to main makes the next commit a sibling of "Be polite", not its successor. Both
    // then change the lines of "Greet and leave", which is what makes the merge conflict: main is
    // ours, polite is theirs.
    git({"checkout", "-q", "main"});
    commit(QStringLiteral("    if (!who) return;\n    printf(\"Hi %s\\n\", who);\n"),
           QStringLiteral("    fprintf(stderr, \"See you, %s\\n\", who);\n"), "Be brief");
    // The merge stops on the conflicts: its failure is the point.
    git({"merge", "-q", "polite"}, 1);

    if (!analytics_) analytics_ = std::make_unique<NoopAnalyticsReporter>();
    session_ = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(repository_.toStdString(), *auth_, *crashes_), *errors_, *analytics_,
        *crashes_, [] {});
    loadForScene(session_->context(), 500);

    model_ = std::make_unique<ConflictViewModel>(*session_);
    view_ = new ConflictView(*model_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(1200, 820);
    view_->setCurrentFile(GitFile::unstaged(kelvane::WorkingTreeFile(path, std::nullopt,
                                                                     kelvane::GitChangeType::conflicted())));
    // The load goes on after setCurrentFile() has returned, so the hunks are read only once it has
    // ended. The check for an empty list also protects the front() call in the dispatch below.
    SceneWait::require([&] { return !view_->isLoadRunning(); }, QStringLiteral("loading the conflicted file"));
    if (model_->hunks().empty()) throw std::runtime_error("the conflicted file shows no conflict");
    // One line chosen, so the picture shows a marker, tints and a patched output.
    model_->dispatch(ConflictToggleAction::line(model_->hunks().front().id, 0, ConflictSide::theirs));
}

ConflictEditorScene::~ConflictEditorScene() {
    // The view goes first, while the model it was built on is alive, then the model, then the
    // session is shut down. Left to ~QWidget, the view would outlast them all.
    delete view_;
    model_.reset();
    if (session_) session_->shutdown();
}

}  // namespace nemora
