// The clone form: its status line, what it lets the user start, and through
// the coordinator over real git a clone from a local bare repository, a
// failed one that keeps the inputs, and an address made to look like an
// option that creates and runs nothing.
#include "Features/Clone/CloneView.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Clone/CloneDialog.h"
#include <kelvane/GitRepository/GitRepository.h>
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/ManualEvent.h"
#include "Support/WindowClick.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace clone_view_tests {

using namespace nemora;
using kelvane::CloneProgress;
using nemora::testing::clickThroughWindow;
using nemora::testing::CoordinatorWorld;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;

namespace {

// The result of parse is dereferenced unchecked, so the text must be a line it accepts.
CloneProgress line(const char* text) { return *CloneProgress::parse(text); }

// The red line under the inputs and the bar beside the status.
QLabel* errorLine(const CloneView& form) { return &nemora::testing::namedChild<QLabel>(form, QStringLiteral("cloneError")); }
QProgressBar* bar(const CloneView& form) {
    return &nemora::testing::namedChild<QProgressBar>(form, QStringLiteral("cloneProgress"));
}

// Hidden entries are listed too, so a leftover dot file or folder would also show up.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The clone the form is handed, answered by the test.
struct StubClone {
    // One address for each start, in order, so a test can check both what was passed and how
    // often.
    QStringList urls;
    std::vector<CloneProgress> lines;
    // When null, the clone ends without waiting. Otherwise it stops at the event after reporting
    // its lines, which lets a test look at the form in the middle of a clone.
    nemora::testing::ManualEvent* gate = nullptr;
    bool fails = false;

    CloneView::OnClone operation() {
        // The form keeps a pointer to this stub through the lambda, so the stub must outlive the
        // form.
        return [this](QString url, QString folder, CloneView::ProgressHandler onProgress) {
            return run(this, url, folder, onProgress);
        };
    }

    // A static coroutine taking the stub as a parameter: parameters are copied into the
    // coroutine's frame, whereas the captures of a lambda coroutine live only as long as the
    // lambda. The task runs at once up to its first wait, so the lines have reached the form by
    // the time the start returns. Whether to fail is read after the gate opens.
    static QCoro::Task<void> run(StubClone* self, QString url, QString, CloneView::ProgressHandler onProgress) {
        self->urls << url;
        for (const auto& progress : self->lines) onProgress(progress);
        if (self->gate) co_await self->gate->wait();
        if (self->fails) throw std::runtime_error("Repository not found.");
    }
};

}  // namespace

TEST(CloneViewTest, TheStatusLineShowsWhatTheProgressLineKnows) {
    // A fixed locale, because the thousands separators in the expected texts depend on it.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Counts are written only when both the done and the total are known; otherwise the title just
    // gets an ellipsis, even if it ends in dots already. The fraction comes from the percent
    // alone: 45 gives 0.45, and counts without a percent give none.
    const struct {
        CloneProgress progress;
        QString status;
        std::optional<double> fraction;
    } cases[] = {
        {{"Receiving objects", 45, 1234, 2741}, "Receiving objects: 45% (1,234/2,741)", 0.45},
        {{"Counting objects", std::nullopt, 1234, 2741}, "Counting objects: 1,234/2,741", std::nullopt},
        {{"Receiving objects", 45, std::nullopt, std::nullopt}, "Receiving objects…", 0.45},
        {{"Receiving objects", 100, 1234, std::nullopt}, "Receiving objects…", 1.0},
        {{"Cloning into 'repo'...", std::nullopt, std::nullopt, std::nullopt}, "Cloning into 'repo'...…", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        EXPECT_EQ(CloneView::statusDescription(c.progress, english), c.status);
        EXPECT_EQ(CloneView::fractionCompleted(c.progress), c.fraction);
    }
}

TEST(CloneViewTest, CloningNeedsAnAddressAndAFolderAndPassesTheAddressTrimmed) {
    StubClone stub;
    CloneView form(stub.operation());
    // The form is the clone sheet's content; its button is pressed on screen.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.setProvider(GitAuthProvider::gitlab);
    EXPECT_EQ(form.urlField()->placeholderText(),
              Localized(QStringLiteral("welcome.clone.urlPlaceholder"), QStringLiteral("gitlab.com")));
    EXPECT_FALSE(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))->isEnabled());

    // A folder is set by now, so only the blank address keeps the button disabled.
    form.urlField()->setText(QStringLiteral(" \t "));
    form.setDestination(QStringLiteral("/tmp"));
    EXPECT_FALSE(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))->isEnabled());
    form.urlField()->setText(QStringLiteral("\t https://gitlab.com/o/r.git  "));
    EXPECT_TRUE(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))->isEnabled());
    ASSERT_TRUE(clickThroughWindow(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))));
    drainEvents();
    EXPECT_EQ(stub.urls, QStringList{"https://gitlab.com/o/r.git"});
}

TEST(CloneViewTest, ProgressFillsTheBarFromThePercentAndAFailureKeepsTheInputs) {
    // Declared ahead of the stub and the dialog, so it is still there while they are torn down.
    nemora::testing::ManualEvent gate;
    StubClone stub;
    stub.gate = &gate;
    stub.fails = true;
    CloneDialog dialog(stub.operation(), nullptr, nullptr);
    CloneView& form = *dialog.form();
    // The sheet as the user meets it: the second attempt is a press on screen.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy dismissed(&form, &CloneView::dismissRequested);
    form.urlField()->setText(QStringLiteral("https://github.com/o/r.git"));
    form.setDestination(QStringLiteral("/tmp"));

    // Returns once the stub waits at the gate, so the checks that follow see a clone under way.
    form.startClone();
    // Before any line: an empty bar and the starting text.
    EXPECT_TRUE(form.isCloning());
    EXPECT_EQ(bar(form)->value(), 0);
    EXPECT_EQ(form.statusLabel()->text(), Localized(QStringLiteral("welcome.clone.starting")));
    EXPECT_FALSE(form.cancelButton()->isEnabled());
    EXPECT_FALSE(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))->isEnabled());
    EXPECT_EQ(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))->title(),
              Localized(QStringLiteral("welcome.clone.cloning")));
    // No way out while git runs.
    dialog.reject();
    EXPECT_EQ(dismissed.count(), 0);

    // Lets the stub go on to its throw, which the form has to catch and show.
    gate.set();
    ASSERT_TRUE(processEventsUntil([&] { return !form.isCloning(); }));
    EXPECT_EQ(errorLine(form)->text(), QStringLiteral("Repository not found."));
    EXPECT_TRUE(errorLine(form)->isVisibleTo(&form));
    EXPECT_EQ(form.urlField()->text(), "https://github.com/o/r.git");
    EXPECT_EQ(form.destination(), QStringLiteral("/tmp"));
    EXPECT_TRUE(form.cancelButton()->isEnabled());
    EXPECT_EQ(dismissed.count(), 0);

    // The second attempt starts clean: no old error, the bar from its lines.
    nemora::testing::ManualEvent second;
    // The first event is already set, so the second attempt gets a fresh one to wait at.
    stub.gate = &second;
    stub.fails = false;
    stub.lines = {line("Counting objects: (12/40)"), line("Receiving objects:  45% (18/40)")};
    ASSERT_TRUE(clickThroughWindow(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))));
    EXPECT_FALSE(errorLine(form)->isVisibleTo(&form));
    EXPECT_EQ(errorLine(form)->text(), QString());
    // The last line wins: 45 percent of a bar that counts to 1000 is 450. The earlier 12/40 has no
    // percent and adds nothing.
    EXPECT_EQ(bar(form)->value(), 450);
    EXPECT_EQ(form.statusLabel()->text(), CloneView::statusDescription(stub.lines.back(), QLocale()));
    second.set();
    ASSERT_TRUE(processEventsUntil([&] { return dismissed.count() > 0; }));
    // Drained after the first request, so that a second one would be counted as well.
    drainEvents();
    EXPECT_EQ(dismissed.count(), 1);
}

TEST(CloneViewTest, CountsWithoutAPercentLeaveTheBarEmpty) {
    nemora::testing::ManualEvent gate;
    StubClone stub;
    stub.gate = &gate;
    // 12 of 40 could be worked out as 30 percent, but the bar follows only a percent that git
    // printed.
    stub.lines = {line("Counting objects: (12/40)")};
    CloneView form(stub.operation());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.urlField()->setText(QStringLiteral("https://github.com/o/r.git"));
    form.setDestination(QStringLiteral("/tmp"));
    form.startClone();
    EXPECT_EQ(bar(form)->value(), 0);
    EXPECT_EQ(form.statusLabel()->text(), CloneView::statusDescription(stub.lines[0], QLocale()));
    // Lets the waiting clone finish while the form, the stub and the event still exist.
    gate.set();
    drainEvents();
}

TEST(CloneViewTest, TheServersProgressAndTheFolderShowTheirControlsWritten) {
    nemora::testing::ManualEvent gate;
    StubClone stub;
    stub.gate = &gate;
    stub.lines = {line("remote: Counting \x1B[31mobjects\xE2\x80\xAE\xE2\x80\x8B")};
    CloneView form(stub.operation());
    form.resize(900, 400);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.urlField()->setText(QStringLiteral("https://github.com/o/r.git"));
    // Drawn raw, the override would reverse what follows it, and "evil" plus "fdp.exe" would read
    // as "evilexe.pdf".
    form.setDestination(QStringLiteral("/tmp/evil\u202Efdp.exe\u200B"));
    form.startClone();
    EXPECT_EQ(form.statusLabel()->text(), QStringLiteral("Counting \\033[31mobjects\\u202E\\u200B\u2026"));
    QStringList shown;
    // Searches the text of all labels, so the test does not depend on which one shows the folder.
    for (QLabel* label : form.findChildren<QLabel*>()) shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("/tmp/evil\\u202Efdp.exe\\u200B"))) << shown.join(" | ").toStdString();
    gate.set();
    drainEvents();
}

class CloneViewGitTest : public ::testing::Test {
protected:
    kelvane::testing::GitFixture git;
    CoordinatorWorld w;
    // Counts the calls that reach the clone function itself; an address refused earlier leaves it
    // at zero.
    std::atomic<int> clones{0};
    // Git's own progress lines, passed on to the coordinator as they come.
    std::thread relay;
    // Guards gitLines, which the relay thread fills and the test reads.
    std::mutex linesMutex;
    std::vector<CloneProgress> gitLines;

    ~CloneViewGitTest() override {
        // Destroying a thread that is still joinable ends the process, and a failed assertion can
        // leave a test before its own join. Joining here also keeps the mutex and the lines alive
        // for as long as the relay uses them.
        if (relay.joinable()) relay.join();
    }

    AppCoordinator& makeCoordinator() {
        return w.makeGitCoordinator(
            [this](const std::string& url, const std::filesystem::path& to, const base::CancellationToken& token) {
                ++clones;
                return kelvane::GitRepository::clone(url, to, token);
            });
    }

    // A coordinator whose clones record what git printed.
    AppCoordinator& makeRecordingCoordinator() {
        return w.makeGitCoordinator(
            [this](const std::string& url, const std::filesystem::path& to, const base::CancellationToken& token) {
                ++clones;
                // One stream with two ends: the coordinator reads from the first while the relay
                // feeds the second.
                auto [passed, continuation] = kelvane::AsyncStream<CloneProgress>::makeStream();
                // The thread owns both git's stream and the feeding end. Assigning over a thread
                // that is still joinable would end the process, so this coordinator is good for
                // one clone in each test.
                relay = std::thread([this, git = kelvane::GitRepository::clone(url, to, token),
                                     continuation = std::move(continuation)]() mutable {
                    try {
                        while (auto progress = git.next()) {
                            {
                                // Stored before it is passed on, so a line the form has shown is
                                // already in the list. The lock is released before the yield.
                                std::lock_guard lock(linesMutex);
                                gitLines.push_back(*progress);
                            }
                            continuation.yield(*progress);
                        }
                        continuation.finish();
                    } catch (...) {
                        // An exception leaving a thread's function would end the process. Passed
                        // on this way, it reaches the coordinator as the clone's failure.
                        continuation.finish(std::current_exception());
                    }
                });
                // The move is needed because a structured binding is not moved implicitly on
                // return.
                return std::move(passed);
            });
    }

    QString parent() {
        // Making a path that exists already succeeds, so repeated calls give the same folder.
        const QString path = w.scratch.filePath(QStringLiteral("clones"));
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(CloneViewGitTest, TheSheetClonesALocalBareRepositoryShowsItsProgressAndClosesOnce) {
    git.commitFile("README.md", "hello\n", "First");
    const auto origin = git.addBareOrigin();
    // Without the push the bare repository would have no README.md to check out.
    git.gitOK({"push", "-q", "origin", "main"});
    auto& coordinator = makeRecordingCoordinator();
    // The sheet as the window presents it.
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    dependencies.launchOnShow = false;
    MainWindow window(coordinator, std::move(dependencies));
    window.show();
    // Looked up afresh on each call, since the sheet goes away when the clone succeeds; null then
    // means closed.
    const auto sheet = [&window] {
        return nemora::testing::shownChild<CloneDialog>(&window.rootView(), QStringLiteral("cloneSheet"));
    };

    coordinator.setIsPresentingClone(true);
    ASSERT_NE(sheet(), nullptr);
    CloneView& form = *sheet()->form();
    QSignalSpy dismissed(&form, &CloneView::dismissRequested);
    // The status the form showed with each new fill of its bar.
    std::vector<std::pair<QString, int>> shown;
    // Read now, because the form may be gone when the fills are compared below.
    const int steps = bar(form)->maximum();
    // Fires only when the value changes, so lines that leave the fill as it was are not recorded.
    // The form must set its text before the bar, or an old status would be paired with the new
    // fill.
    QObject::connect(bar(form), &QProgressBar::valueChanged,
                     [&](int value) { shown.emplace_back(form.statusLabel()->text(), value); });
    // A file address goes through git's transport, which reports progress.
    form.urlField()->setText(QStringLiteral("  file://") + QString::fromStdString(origin.string()) + "  ");
    form.setDestination(parent());

    // Return in the address field must start the clone just as the button does.
    QTest::keyClick(form.urlField(), Qt::Key_Return);
    EXPECT_TRUE(form.isCloning());
    ASSERT_TRUE(processEventsUntil([&] { return sheet() == nullptr; }));
    ASSERT_TRUE(processEventsUntil([&] { return coordinator.route() == AppCoordinator::Route::repository; }));

    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(clones, 1);
    EXPECT_FALSE(coordinator.isPresentingClone());
    const QString name = QString::fromStdString(*kelvane::GitRepository::repoName(origin.string()));
    EXPECT_TRUE(QFile::exists(parent() + "/" + name + "/README.md"));
    EXPECT_EQ(w.workspaceName(), name);
    // After the join no more lines can arrive, so the list is complete.
    relay.join();
    EXPECT_FALSE(shown.empty());
    // Each is the text and fill of a line git printed, in git's order.
    std::lock_guard lock(linesMutex);
    // The form's own step from fraction to fill: 0.45 of 1000 steps is 450, and no percent counts
    // as 0.
    const auto fill = [steps](const CloneProgress& progress) {
        return static_cast<int>(CloneView::fractionCompleted(progress).value_or(0.0) * steps);
    };
    // Never set back between entries, which is what checks the order. With fills of 0, 0, 450, 450
    // and 1000 from git, a shown 450 stops at index 2 and a following 1000 at index 4. Running off
    // the end means the form showed something git did not print, or out of turn.
    std::size_t line = 0;
    for (const auto& [status, value] : shown) {
        while (line < gitLines.size() &&
               (CloneView::statusDescription(gitLines[line], QLocale()) != status || fill(gitLines[line]) != value)) {
            ++line;
        }
        ASSERT_LT(line, gitLines.size()) << "not shown from a line of git's: " << status.toStdString() << " at "
                                         << value;
    }
}

TEST_F(CloneViewGitTest, AFailedCloneShowsGitsReasonAndKeepsBothInputs) {
    auto& coordinator = makeCoordinator();
    CloneDialog dialog(
        [&coordinator](QString url, QString folder, CloneView::ProgressHandler onProgress) {
            return coordinator.clone(url, QUrl::fromLocalFile(folder), AnalyticsSource::button, onProgress);
        },
        nullptr, nullptr);
    CloneView& form = *dialog.form();
    // Nothing is created at this path, so git itself has to report the failure.
    const QString missing = QString::fromStdString((git.root() / "missing.git").string());
    form.urlField()->setText(missing);
    form.setDestination(parent());

    form.startClone();
    ASSERT_TRUE(processEventsUntil([&] { return !form.isCloning(); }));
    EXPECT_TRUE(errorLine(form)->isVisibleTo(&form));
    // The wording is git's, so the test asks only that there is some.
    EXPECT_FALSE(errorLine(form)->text().isEmpty());
    EXPECT_EQ(form.urlField()->text(), missing);
    EXPECT_EQ(form.destination(), parent());
    EXPECT_EQ(coordinator.route(), AppCoordinator::Route::welcome);
}

TEST_F(CloneViewGitTest, AnAddressThatLooksLikeAnOptionCreatesAndRunsNothing) {
    auto& coordinator = makeCoordinator();
    CloneDialog dialog(
        [&coordinator](QString url, QString folder, CloneView::ProgressHandler onProgress) {
            return coordinator.clone(url, QUrl::fromLocalFile(folder), AnalyticsSource::button, onProgress);
        },
        nullptr, nullptr);
    CloneView& form = *dialog.form();
    const QString cwd = QDir::currentPath();
    // A stray "touch x" would write to the current folder, so that is made the one whose entries
    // are checked at the end.
    QDir::setCurrent(parent());
    // The last two begin with white space, so they look like options only once trimmed. The check
    // therefore has to look at the trimmed address.
    for (const char* url : {"--upload-pack=touch x", " -u touch x", "\t--config=core.sshCommand=touch x"}) {
        SCOPED_TRACE(url);
        form.urlField()->setText(QString::fromUtf8(url));
        form.setDestination(parent());
        form.startClone();
        ASSERT_TRUE(processEventsUntil([&] { return !form.isCloning(); }));
        EXPECT_TRUE(errorLine(form)->isVisibleTo(&form));
        EXPECT_EQ(errorLine(form)->text(), Localized(QStringLiteral("welcome.clone.invalidURL")));
        // The field keeps exactly what was typed, leading white space included.
        EXPECT_EQ(form.urlField()->text(), QString::fromUtf8(url));
    }
    QDir::setCurrent(cwd);
    // Refused before the clone function was called, so git never saw the address.
    EXPECT_EQ(clones, 0);
    EXPECT_EQ(entries(parent()), QStringList());
    // The fixture's repository is the other place where such a command could have left its file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString((git.repo() / "x").string())));
}

}  // namespace clone_view_tests
