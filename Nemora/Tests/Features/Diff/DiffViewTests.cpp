// The diff view over the diff model and the scripted engine: which content
// it shows for each state, the table staying while a file renders, the
// renamed-file header, the split toggle and the Alt shortcuts on the first hunk.
#include "Features/Diff/DiffView.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/Diff/DiffViewButtons.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Diff/RenamedLabel.h"
#include "Features/Diff/SectionedDiffView.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <kelvane/GitCommand/GitError.h>

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace diff_view_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::GitChangeType;
using kelvane::Segment;
using kelvane::WorkingTreeFile;
using Content = DiffView::Content;
using LineType = DiffLine::LineType;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Builds the smallest diff with a visible change: one hunk in which the line "old" is removed and
// `text` is added. Tests pass a different `text` per file only to tell the diffs apart; the header
// is the same whatever the text.
std::vector<DiffHunk> diffSaying(const std::string& text) {
    DiffHunk hunk;
    hunk.header = "@@ -1 +1 @@ ";
    DiffLine removed;
    removed.type = LineType::removed;
    removed.segments = std::vector<Segment>{Segment{0, "old", false}};
    DiffLine added;
    added.type = LineType::added;
    added.segments = std::vector<Segment>{Segment{0, text, false}};
    hunk.lines = {removed, added};
    return {hunk};
}

// The staged side of the row is nullopt, so the change exists only on the unstaged side. The
// argument order decides this: path, staged change, unstaged change.
GitFile unstaged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::unstaged(WorkingTreeFile(path, std::nullopt, std::move(change)));
}

// The mirror of unstaged(): the change goes in the second argument and the unstaged side stays
// nullopt.
GitFile staged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::staged(WorkingTreeFile(path, std::move(change), std::nullopt));
}

// A committed file carries a single change, with no staged and unstaged sides to tell apart.
GitFile committed(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::committed(CommittedFile(path, std::move(change)));
}

// One complete view over a scripted session. Member order matters: `defaults` needs the path from
// `scratch`, `settings` refers to `defaults`, and `view` refers to both `model` and `settings`.
// Destruction runs in reverse, so the view goes before the things it refers to. Settings live in a
// temporary directory, so a toggle made in one World can't reach the next.
struct World : nemora::testing::SessionWorld {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    DiffViewModel model{session};
    DiffView view{model, settings, nullptr};

    // A commit is selected before any file is opened, so the committed rows are loaded with a
    // commit in the selection.
    World() {
        view.resize(800, 400);
        session.selection().setSelectedCommitId("c1");
    }
    // The body of the destructor runs before the members are destroyed, so the session shuts down
    // while the model and view still exist.
    ~World() { session.shutdown(); }

    // Creates an empty file in the repository folder. The parent directory must already exist,
    // since QFile doesn't create it. A failure to open is recorded without stopping the test.
    void touch(const std::string& relative) const {
        QFile file(folder.filePath(QString::fromStdString(relative)));
        if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << relative;
    }

    // Scripts the same answer for the unstaged, staged and committed diff calls, so a test can
    // open any kind of row without knowing which call it uses. The answers must be set before the
    // file is selected and loaded. Draining events afterwards lets the view catch up with the
    // finished load before a test reads it. A test that wants one of these calls to fail or wait
    // can't go through here unchanged, because the answers are overwritten.
    void open(const GitFile& file, std::vector<DiffHunk> diff) {
        fake->on(&Protocol::getUnstagedDiff).returns(diff);
        fake->on(&Protocol::getStagedDiff).returns(diff);
        fake->on(&Protocol::getFileDiff).returns(diff);
        model.setSelectedFile(file);
        waitForTask(model.hunksForSelectedFile(file));
        drainEvents();
    }

    // buttons() and buttonWidgets() run in parallel, so the index found in the first picks the
    // widget in the second: an action at index 2 is drawn by widget 2. Returns null when the
    // header doesn't offer the action, which tests use to check that a button is absent.
    PrimaryButton* button(DiffViewButtons::Action action) const {
        const auto& buttons = view.buttons().buttons();
        const auto found = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.action == action; });
        if (found == buttons.end()) return nullptr;
        return view.buttons().buttonWidgets()[static_cast<std::size_t>(found - buttons.begin())];
    }
};

TEST(DiffViewTest, ChoosesItsContentFromTheModelsState) {
    struct Case {
        const char* name;
        GitFile file;
        bool hunks;
        bool onDisk;
        Content content;
    };
    // Changed lines win over everything else: a rename or an svg with hunks still shows the table.
    // Without hunks, a rename gives `unchanged`, an image that is on disk gives `image`, and the
    // rest give `noContent`.
    const std::vector<Case> cases{
        {"renamed working-tree row with changed lines", staged("b.md", GitChangeType::renamed("a.md")), true, true,
         Content::table},
        {"renamed working-tree row, nothing else changed", unstaged("b.md", GitChangeType::renamed("a.md")), false,
         true, Content::unchanged},
        {"new image without text", unstaged("logo.png", GitChangeType::untracked()), false, true, Content::image},
        {"image with text hunks", unstaged("icon.svg"), true, true, Content::table},
        {"text file", unstaged("notes.txt"), true, true, Content::table},
        {"empty diff", unstaged("notes.txt"), false, true, Content::noContent},
        {"image gone from disk", unstaged("gone.png", GitChangeType::deleted()), false, false, Content::noContent},
        {"committed rename", committed("b.md", GitChangeType::renamed("a.md")), true, true, Content::table},
    };
    // Each case gets its own World, so the content left by one row can't influence the next.
    for (const auto& c : cases) {
        World w;
        // The file has to be there before the load, because the image case depends on it. It is
        // empty, so `image` is expected without any readable picture data.
        if (c.onDisk) w.touch(c.file.path());
        w.open(c.file, c.hunks ? diffSaying("text") : std::vector<DiffHunk>{});
        EXPECT_EQ(w.view.content(), c.content) << c.name;
    }
}

TEST(DiffViewTest, TheTableStaysWhileANewFileRenders) {
    World w;
    w.open(unstaged("a.txt"), diffSaying("a"));
    ASSERT_EQ(w.view.content(), Content::table);

    w.fake->on(&Protocol::getUnstagedDiff).returns(std::vector<DiffHunk>{});
    // The hold is placed before the file is selected, so the load is sure to stop inside the
    // engine call and the state in between can be observed.
    auto held = w.fake->hold(&Protocol::getUnstagedDiff);
    w.model.setSelectedFile(unstaged("empty.txt"));
    auto load = w.model.hunksForSelectedFile(unstaged("empty.txt"));
    // Waits until the engine call has really begun; otherwise the checks below might run before
    // the load started and prove nothing.
    ASSERT_TRUE(held.waitUntilEntered());
    drainEvents();
    EXPECT_EQ(w.view.content(), Content::table) << "no empty notice while rendering";
    // The model has already dropped the old hunks at this point while the table is still shown. An
    // empty hunk list alone therefore must not switch the view to the empty notice; the load has
    // to finish first.
    EXPECT_TRUE(w.model.hunkModels().empty());
    held.release();
    waitForTask(std::move(load));
    EXPECT_EQ(w.view.content(), Content::noContent);
}

// Neither a mode-only change nor a diff git failed to produce reads as "No
// content to show.": the first names both modes, the second git's words.
TEST(DiffViewTest, AModeChangeOrAFailedDiffSaysSoInsteadOfTheEmptyNotice) {
    World w;
    w.fake->on(&Protocol::getModeChange).returns(kelvane::FileModeChange{"100644", "100755"});
    w.open(staged("run.sh"), {});
    EXPECT_EQ(w.view.content(), Content::modeChange);
    // The mode query is the last call in the log, so nothing more is asked of the engine once it
    // has been made.
    EXPECT_EQ(w.fake->callLog().back(), "getModeChange(run.sh, none, none, true)");
    // Reads the notice on whichever page is current at the time of the call, so it can be reused
    // after each change of state. Notices are a label inside a scroll area; for a page of another
    // kind, such as the table, the result is an empty string.
    const auto shownText = [&w] {
        const auto* page = qobject_cast<QScrollArea*>(w.view.findChild<QStackedWidget*>()->currentWidget());
        return page ? qobject_cast<QLabel*>(page->widget())->text() : QString();
    };
    EXPECT_EQ(shownText(), QStringLiteral("File mode changed from 100644 to 100755."));

    const std::string words = "fatal: could not fetch 5d41402a from promisor remote";
    // The load is driven by hand here because open() would replace this failure with a normal
    // answer. The file is a committed one since getFileDiff is the call that throws.
    w.fake->on(&Protocol::getFileDiff).throws(kelvane::GitError::diffFailed().withGitMessage(words));
    w.model.setSelectedFile(committed("a.txt"));
    waitForTask(w.model.hunksForSelectedFile(committed("a.txt")));
    EXPECT_EQ(w.view.content(), Content::failure);
    EXPECT_TRUE(shownText().contains(QString::fromStdString(words))) << shownText().toStdString();
    // The failure is reported in an alert as well as on the page, and only once, although the file
    // is both selected and loaded explicitly.
    ASSERT_EQ(w.alerts.messages().size(), 1);
    EXPECT_TRUE(w.alerts.messages().front().contains(QString::fromStdString(words)));

    // A later diff that reads clears the failure.
    w.open(unstaged("b.txt"), diffSaying("b"));
    EXPECT_EQ(w.view.content(), Content::table);
}

TEST(DiffViewTest, TheHeaderNamesTheFileOrItsRename) {
    World w;
    w.open(staged("docs/b.md", GitChangeType::renamed("docs/a.md")), {});
    // isVisible() is false for every child of a window that hasn't been shown, so the header
    // checks need a shown view.
    w.view.show();
    drainEvents();
    EXPECT_TRUE(w.view.findChild<RenamedLabel*>(QStringLiteral("renamedLabel"))->isVisible());
    EXPECT_FALSE(w.view.findChild<FileRow*>(QStringLiteral("fileRow"))->isVisible());
    // The old name keeps its directory and the new one is cut to its file name: docs/a.md renamed
    // to docs/b.md reads "docs/a.md → b.md".
    EXPECT_EQ(RenamedLabel::text(w.view.findChild<RenamedLabel*>(QStringLiteral("renamedLabel"))->file()),
              QStringLiteral("docs/a.md \u2192 b.md"));
    EXPECT_FALSE(w.button(DiffViewButtons::Action::toggleSplit)) << "nothing to split for a rename";

    w.open(unstaged("src/app.c"), diffSaying("x"));
    EXPECT_FALSE(w.view.findChild<RenamedLabel*>(QStringLiteral("renamedLabel"))->isVisible());
    EXPECT_TRUE(w.view.findChild<FileRow*>(QStringLiteral("fileRow"))->isVisible());
    EXPECT_EQ(w.view.findChild<FileRow*>(QStringLiteral("fileRow"))->file(), unstaged("src/app.c"));
    for (const HoverTableView* table : w.view.findChildren<HoverTableView*>()) {
        // Hidden tables are skipped, as their geometry says nothing about what the user sees.
        if (!table->isVisible()) continue;
        // Both sides are in the view's coordinates. QRect::bottom() is the last row inside the
        // rectangle, so a header 40 pixels high at the top gives 39, and content starting at 40
        // passes.
        EXPECT_GE(table->viewport()->mapTo(&w.view, QPoint(0, 0)).y(), w.view.header().geometry().bottom())
            << "the content starts below the header";
    }

    // A rename only on the other side of the row is no rename here.
    const GitFile otherSide =
        GitFile::unstaged(WorkingTreeFile("b.md", GitChangeType::renamed("a.md"), GitChangeType::modified()));
    EXPECT_EQ(RenamedLabel::text(otherSide), std::nullopt);
    EXPECT_EQ(RenamedLabel::text(committed("b.md", GitChangeType::renamed("a.md"))), QStringLiteral("a.md \u2192 b.md"));
}

TEST(DiffViewTest, TheSplitToggleWritesTheSettingAndTracksTheMode) {
    World w;
    w.open(unstaged("a.txt"), diffSaying("a"));
    w.view.show();
    // Starting with true relies on fresh settings being unified: the first click turns split on
    // and the second turns it off again.
    for (const bool split : {true, false}) {
        // The button is looked up again on each round instead of being kept across the mode
        // change.
        auto* toggle = w.button(DiffViewButtons::Action::toggleSplit);
        ASSERT_TRUE(toggle);
        ASSERT_TRUE(nemora::testing::clickThroughWindow(toggle));
        drainEvents();
        EXPECT_EQ(w.settings.isSplitView(), split);
        EXPECT_EQ(w.view.table().isSplitView(), split);
        const auto event = w.analytics.last(QStringLiteral("diff_mode_changed"));
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->properties.value(QStringLiteral("mode"))->primitiveValue().toString(),
                  split ? QStringLiteral("split") : QStringLiteral("unified"));
    }
    // last() would hide a repeated event, so the count confirms one event per click.
    EXPECT_EQ(w.analytics.count(QStringLiteral("diff_mode_changed")), 2);

    // Close clears the selection.
    ASSERT_TRUE(nemora::testing::clickThroughWindow(w.button(DiffViewButtons::Action::cancel)));
    EXPECT_FALSE(w.session.selection().selectedFile().has_value());
}

TEST(DiffViewTest, EveryHeaderButtonTakesAClickThroughTheWindow) {
    using Action = DiffViewButtons::Action;
    const auto calls = [](const World& w, const std::string& operation) {
        std::vector<std::string> found;
        for (const auto& call : w.fake->callLog()) {
            // rfind with position 0 tests for a prefix. The added "(" makes the whole name match,
            // so "stageFile" finds neither "unstageFile(" nor a longer name that begins the same
            // way.
            if (call.rfind(operation + "(", 0) == 0) found.push_back(call);
        }
        return found;
    };
    const struct {
        const char* name;
        GitFile file;
        Action action;
        std::string operation;
    } cases[] = {
        {"stage", unstaged("a.txt"), Action::stageFile, "stageFile"},
        {"discard", unstaged("a.txt"), Action::discardFile, "discardFile"},
        {"unstage", staged("a.txt"), Action::unstageFile, "unstageFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.view.show();
        // The clicks below go through the window, so it must be exposed on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
        w.open(c.file, diffSaying("a"));
        EXPECT_EQ(nemora::testing::unreachableButtons(&w.view), QStringList());
        ASSERT_TRUE(nemora::testing::clickThroughWindow(w.button(c.action)));
        // The engine call may come after the click has returned, so events are processed until it
        // appears in the log. The next check then requires exactly one call, for the right path.
        EXPECT_TRUE(processEventsUntil([&] { return !calls(w, c.operation).empty(); }));
        EXPECT_EQ(calls(w, c.operation), std::vector<std::string>{c.operation + "(a.txt)"});
    }

    World w;
    w.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    w.open(unstaged("a.txt"), diffSaying("a"));
    for (const bool split : {true, false}) {
        ASSERT_TRUE(nemora::testing::clickThroughWindow(w.button(Action::toggleSplit)));
        drainEvents();
        EXPECT_EQ(w.settings.isSplitView(), split);
        // Reachability is checked again in both modes, because switching the table could leave
        // something lying over the header.
        EXPECT_EQ(nemora::testing::unreachableButtons(&w.view), QStringList());
    }
    ASSERT_TRUE(nemora::testing::clickThroughWindow(w.button(Action::cancel)));
    EXPECT_FALSE(w.session.selection().selectedFile().has_value());
}

TEST(DiffViewTest, ButtonsShowHintsOnlyWithAFileSelectedAndHintsOn) {
    World w;
    EXPECT_FALSE(ViewEnvironment::showShortcutHints(&w.view.buttons()));
    EXPECT_FALSE(ViewEnvironment::animatesButtonTitles(&w.view.buttons()));
    w.open(unstaged("a.txt"), diffSaying("a"));
    EXPECT_TRUE(ViewEnvironment::showShortcutHints(&w.view.buttons()));
    EXPECT_TRUE(ViewEnvironment::animatesButtonTitles(&w.view.buttons()));
    // Set on the view and read through its buttons, so the value has to reach the children. Button
    // title animation stays on, which shows that it doesn't follow the hints setting.
    ViewEnvironment::of(&w.view).setShowShortcutHints(false);
    EXPECT_FALSE(ViewEnvironment::showShortcutHints(&w.view.buttons()));
    EXPECT_TRUE(ViewEnvironment::animatesButtonTitles(&w.view.buttons()));
}

TEST(DiffViewTest, AltShortcutsActOnTheFirstHunkOnlyWhenEnabled) {
    struct Case {
        const char* name;
        GitFile file;
        bool hunks;
        std::string enabled;  // of "sudr"
    };
    // The letters list the shortcuts expected to be on; the others must be off. "sd" means Alt+S
    // and Alt+D work while Alt+U and Alt+R don't. A committed addition has a hunk but no shortcut
    // at all, so having hunks isn't enough.
    const std::vector<Case> cases{
        {"unstaged", unstaged("a.txt"), true, "sd"},
        {"staged", staged("a.txt"), true, "u"},
        {"committed modification", committed("a.txt"), true, "r"},
        {"committed addition", committed("a.txt", GitChangeType::added()), true, ""},
        {"no hunks", unstaged("a.txt"), false, ""},
    };
    for (const auto& c : cases) {
        World w;
        w.open(c.file, c.hunks ? diffSaying("a") : std::vector<DiffHunk>{});
        for (const char key : std::string("sudr")) {
            EXPECT_EQ(w.view.hunkShortcut(key).isEnabled(), c.enabled.find(key) != std::string::npos)
                << c.name << " Alt+" << key;
        }
    }

    // A real key press: Alt+S stages the first hunk; Alt+U, disabled, does nothing.
    World w;
    w.open(unstaged("a.txt"), diffSaying("a"));
    w.view.show();
    w.view.activateWindow();
    // Qt delivers shortcuts only to the active window, so the key presses must wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.view));
    // Drops the calls made while loading, so the counts below cover only the key presses.
    w.fake->clearCalls();
    // The disabled key goes first. Once the stage call from the second key has arrived, the first
    // has been handled too, and a count of zero for unstageHunk means something.
    QTest::keyClick(&w.view, Qt::Key_U, Qt::AltModifier);
    QTest::keyClick(&w.view, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(processEventsUntil([&] { return w.fake->callCount(&Protocol::stageHunk) == 1; }));
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::unstageHunk), 0);
}

}  // namespace

}  // namespace diff_view_tests
