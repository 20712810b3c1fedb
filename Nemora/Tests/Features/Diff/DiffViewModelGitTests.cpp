// The diff view model over real git: every kind of diff loads, a staged line
// leaves all three panes at once, the working-tree refresh follows the lists,
// quick successive line clicks stage exactly the lines clicked, and a hunk
// the file no longer has is refused with the file shown anew.
#include "Features/Diff/DiffViewModel.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace diff_view_model_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// A session opened on a real repository together with the model under test. The base part, which
// holds the session, is built before the model that refers to it.
struct Open : nemora::testing::OpenRepositorySession {
    // Unwatched, the repository is only loaded: nothing but the model's own
    // actions reads it again.
    explicit Open(const std::filesystem::path& folder, bool watched = true) : OpenRepositorySession(folder) {
        if (watched) {
            start();
        } else {
            // Reads the repository once and waits, so that row() has lists to search even though
            // nothing is watching the folder.
            waitForTask(session.context().loadInitialData(300));
        }
    }
    ~Open() {
        // The body of the destructor runs before the members are destroyed, so the session shuts
        // down and the events already queued are handled while the model still exists.
        session.shutdown();
        drainEvents();
    }

    // The row of the working-tree lists for this path and side.
    GitFile row(const std::string& path, bool stagedSide) const {
        // Throws when the path is not on that side, which ends the test at the missing row. The
        // row is returned by value, so it outlives a refresh that replaces the lists.
        const auto& tree = session.context().workingTreeManager();
        const auto& list = stagedSide ? tree.staged() : tree.unstaged();
        auto found = std::find_if(list.begin(), list.end(), [&](const GitFile& f) { return f.path() == path; });
        if (found == list.end()) throw std::runtime_error("no row for " + path);
        return *found;
    }

    void show(const GitFile& file) {
        // Selecting does not wait for a diff, so the load is started here as well and waited for.
        // The selection comes first because the line and hunk actions depend on which file is
        // selected.
        model.setSelectedFile(file);
        waitForTask(model.hunksForSelectedFile(file));
    }

    // Reads the unified pane of every hunk from top to bottom as prefix plus text, so a changed
    // line shows up as two entries, such as "-b" and "+B".
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& hunk : model.hunkModels()) {
            for (const auto& line : hunk.unifiedDiffLines) result.push_back(line.prefix + line.text->plainText());
        }
        return result;
    }

    // The first row of the unified pane showing this prefixed text, with its hunk.
    std::pair<DiffLineModel, kelvane::DiffHunk> rowShowing(const std::string& text) const {
        // Returns copies: a click makes the model replace its rows, and the caller still needs the
        // row and its hunk afterwards. With the same text in two places the upper one wins, so the
        // fixtures keep the lines they click distinct.
        for (const auto& hunk : model.hunkModels()) {
            for (const auto& line : hunk.unifiedDiffLines) {
                if (line.prefix + line.text->plainText() == text) return {line, hunk.hunk};
            }
        }
        throw std::runtime_error("no row shows " + text);
    }

    // Until the line actions are done and their reload is on screen.
    bool settle(const std::vector<std::string>& gone) {
        // Waits for two things, since a clicked line disappears from the pane before git has
        // staged it: no action may be pending, and none of the given texts may be shown. The texts
        // must include their prefix. The result is false if that state was not reached.
        return processEventsUntil([&] {
            if (model.pendingLineCount() != 0) return false;
            auto shown = texts();
            return std::none_of(gone.begin(), gone.end(), [&](const std::string& text) {
                return std::find(shown.begin(), shown.end(), text) != shown.end();
            });
        });
    }

    DiffViewModel model{session};
};

TEST(DiffViewModelGitTest, LoadsStagedUnstagedUntrackedDeletedAndCommittedDiffs) {
    GitFixture git;
    git.commitFile("staged.txt", "one\n", "base");
    git.commitFile("deleted.txt", "gone\n", "base 2");
    git.commitFile("changed.txt", "a\nb\n", "base 3");
    const auto commit = git.commitFile("committed.txt", "new\n", "adds a file");
    git.write("staged.txt", "two\n");
    git.gitOK({"add", "staged.txt"});
    git.write("changed.txt", "a\nB\n");
    git.write("untracked.txt", "fresh\n");
    // Removed from disk without telling git, so the deletion is listed on the unstaged side.
    std::filesystem::remove(git.repo() / "deleted.txt");
    Open open(git.repo());

    // A row to show and the unified texts expected for it, context lines with their leading space.
    struct Case {
        GitFile file;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {open.row("staged.txt", true), {"-one", "+two"}},
        {open.row("changed.txt", false), {" a", "-b", "+B"}},
        {open.row("untracked.txt", false), {"+fresh"}},
        {open.row("deleted.txt", false), {"-gone"}},
        {GitFile::committed(kelvane::CommittedFile("committed.txt", kelvane::GitChangeType::added())), {"+new"}},
    };
    // A committed row is compared within the selected commit, so it needs this id. The
    // working-tree rows in the same loop are loaded with the commit selected too and must not be
    // affected by it.
    open.session.selection().setSelectedCommitId(commit);
    for (const auto& c : cases) {
        open.show(c.file);
        EXPECT_TRUE(open.model.isRendered()) << c.file.id();
        EXPECT_EQ(open.texts(), c.texts) << c.file.id();
    }
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

TEST(DiffViewModelGitTest, AStagedLineLeavesAllThreePanesAtOnce) {
    GitFixture git;
    git.commitFile("f.txt", "a\nb\nc\n", "base");
    // Two separate changes: b becomes B, and d is added at the end. Staging one must leave the
    // other unstaged.
    git.write("f.txt", "a\nB\nc\nd\n");
    Open open(git.repo());
    open.show(open.row("f.txt", false));

    auto [line, hunk] = open.rowShowing("+B");
    // Taken before the click, because the row has to be recognised afterwards by its place in the
    // hunk. A row for a real line has an index; a placeholder would not.
    const auto index = *line.hunkLineIndex;
    open.model.stageLine(line, hunk, AnalyticsSource::button);
    // Looked at before any event is processed, so this is what the click itself left on screen and
    // not the result of a reload.
    const auto& shown = open.model.hunkModels().front();
    for (const auto* pane : {&shown.unifiedDiffLines, &shown.splitLeftLines, &shown.splitRightLines}) {
        EXPECT_TRUE(std::none_of(pane->begin(), pane->end(), [&](const auto& row) { return row.hunkLineIndex == index; }));
    }
    // The two split panes are read side by side, so removing a line must leave them with the same
    // number of rows.
    EXPECT_EQ(shown.splitLeftLines.size(), shown.splitRightLines.size());

    // Only "+B" has to go. "+d" was not clicked, and the index below ends with c, which shows that
    // it stayed unstaged.
    ASSERT_TRUE(open.settle({"+B"}));
    // The engine stages a changed line with the removed line it replaces.
    EXPECT_EQ(git.gitOK({"show", ":f.txt"}), "a\nB\nc\n");
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

TEST(DiffViewModelGitTest, TheRefreshReselectsARowStillListedAndClearsOneThatLeft) {
    GitFixture git;
    git.commitFile("a.txt", "a\n", "base");
    git.commitFile("b.txt", "b\n", "base 2");
    git.write("a.txt", "A\n");
    git.write("b.txt", "B\n");
    git.gitOK({"add", "b.txt"});
    Open open(git.repo());

    open.show(open.row("a.txt", false));
    // Changed again after its diff was shown, so the row stays on the unstaged list while its
    // content differs from what is on screen.
    git.write("a.txt", "AA\n");
    // The lists are refreshed before the model, because the model decides from them whether the
    // selected row still exists.
    waitForTask(open.session.context().refreshWorkingTree());
    waitForTask(open.model.refreshForWorkingTreeChange());
    ASSERT_TRUE(open.model.selectedFile().has_value());
    EXPECT_EQ(open.model.selectedFile()->id(), "a.txt::unstaged");
    EXPECT_EQ(open.texts(), (std::vector<std::string>{"-a", "+AA"}));

    open.show(open.row("b.txt", true));
    // Takes b.txt off the staged list. The file still differs on disk, so the path is now listed
    // as unstaged, which is a different row.
    git.gitOK({"reset", "-q", "--", "b.txt"});
    waitForTask(open.session.context().refreshWorkingTree());
    waitForTask(open.model.refreshForWorkingTreeChange());
    // The selection does not jump to the unstaged row of the same path; it is cleared.
    EXPECT_FALSE(open.model.selectedFile().has_value());
}

// Two lines clicked in one event-loop turn; the index must hold exactly them.
TEST(DiffViewModelGitTest, TwoQuickLineClicksStageOrUnstageExactlyThoseLines) {
    // The starting contents, the rows to click in order, and what the index must hold at the end.
    struct Case {
        std::string name;
        std::string committed;
        std::string working;
        bool stageAllFirst;  // then the clicks unstage
        std::vector<std::string> clicks;
        std::string index;
    };
    // Staging starts from the committed text: with b, c and d removed on disk, clicking "-b" and
    // "-c" gives a, d, e, and d stays because its removal was not clicked. Unstaging starts from
    // the working text: clicking "+X" and "+Y" takes them out of a, X, Y, Z, b, c and leaves a, Z,
    // b, c, while clicking "-c" and "-d" puts those lines back between a and e.
    const std::vector<Case> cases{
        {"two added lines", "a\nb\nc\n", "a\nX\nY\nZ\nb\nc\n", false, {"+X", "+Y"}, "a\nX\nY\nb\nc\n"},
        {"two added lines, lower first", "a\nb\nc\n", "a\nX\nY\nZ\nb\nc\n", false, {"+Y", "+X"},
         "a\nX\nY\nb\nc\n"},
        {"two removed lines", "a\nb\nc\nd\ne\n", "a\ne\n", false, {"-b", "-c"}, "a\nd\ne\n"},
        {"two unstaged added lines", "a\nb\nc\n", "a\nX\nY\nZ\nb\nc\n", true, {"+X", "+Y"}, "a\nZ\nb\nc\n"},
        {"two unstaged removed lines", "a\nb\nc\nd\ne\n", "a\ne\n", true, {"-c", "-d"}, "a\nc\nd\ne\n"},
    };
    for (const auto& c : cases) {
        GitFixture git;
        git.commitFile("f.txt", c.committed, "base");
        git.write("f.txt", c.working);
        if (c.stageAllFirst) git.gitOK({"add", "f.txt"});
        Open open(git.repo());
        open.show(open.row("f.txt", c.stageAllFirst));

        // No events are processed between the clicks. The second row is therefore looked up in the
        // pane as the first click left it, before git has given a new diff, and its position has
        // to be worked out again when its turn comes.
        for (const auto& text : c.clicks) {
            auto [line, hunk] = open.rowShowing(text);
            if (c.stageAllFirst) {
                open.model.unstageLine(line, hunk, AnalyticsSource::button);
            } else {
                open.model.stageLine(line, hunk, AnalyticsSource::button);
            }
        }
        ASSERT_TRUE(open.settle(c.clicks)) << c.name;
        // A path with a leading colon makes git show the version in the index, which is where both
        // staging and unstaging must have their effect.
        EXPECT_EQ(git.gitOK({"show", ":f.txt"}), c.index) << c.name;
        EXPECT_EQ(git.read("f.txt"), c.working) << c.name << ": the working tree is left alone";
        // Compares the messages and not their count, so that a failure prints what was said.
        EXPECT_EQ(open.alerts.messages(), QStringList()) << c.name;
    }
}

// The file changed behind the window's back after its hunk was shown: the
// action says so, changes nothing, and the diff shows the file as it is now.
TEST(DiffViewModelGitTest, AHunkChangedSinceShownSaysSoAndShowsTheFileAsItIsNow) {
    enum class Act { stage, unstage, discard };
    const struct {
        const char* label;
        Act act;
    } cases[] = {{"stage", Act::stage}, {"unstage", Act::unstage}, {"discard", Act::discard}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Unstaging works on the diff between the last commit and the index, so for that case each
        // version of the file has to be added as well.
        const bool staged = c.act == Act::unstage;
        GitFixture git;
        git.commitFile("f.txt", "a\nb\nc\n", "base");
        git.write("f.txt", "a\nB\nc\n");
        if (staged) git.gitOK({"add", "f.txt"});
        // Not watched: otherwise a refresh could load the new content before the action, and the
        // hunk handed over would no longer be out of date.
        Open open(git.repo(), false);
        open.show(open.row("f.txt", staged));
        // A copy of the hunk as first shown, with "+B". It is handed to the action after the file
        // has moved on to BB.
        const kelvane::DiffHunk shown = open.rowShowing("+B").second;

        git.write("f.txt", "a\nBB\nc\n");
        if (staged) git.gitOK({"add", "f.txt"});
        // Read after the second change, so that the comparison at the end shows whether the action
        // itself touched the index.
        const std::string index = git.gitOK({"show", ":f.txt"});
        switch (c.act) {
        case Act::stage: open.model.stageHunk(shown, AnalyticsSource::button); break;
        case Act::unstage: open.model.unstageHunk(shown, AnalyticsSource::button); break;
        case Act::discard: open.model.discardHunk(shown, AnalyticsSource::button); break;
        }
        // The alert and the reload may arrive in either order, so the wait is for both. Exactly
        // one alert is accepted.
        ASSERT_TRUE(processEventsUntil([&] {
            return open.alerts.shownCount() == 1 && open.texts() == std::vector<std::string>{" a", "-b", "+BB", " c"};
        })) << open.alerts.messages().join(u'|').toStdString();
        EXPECT_NE(open.alerts.messages().front().indexOf(QStringLiteral("'f.txt' changed since it was shown")), -1)
            << open.alerts.messages().front().toStdString();
        // Index and disk are both compared in each case, since a discard would show on disk and
        // the other two in the index.
        EXPECT_EQ(git.gitOK({"show", ":f.txt"}), index);
        EXPECT_EQ(git.read("f.txt"), "a\nBB\nc\n");
    }
}

}  // namespace

namespace {

// The numbers 1 to 10, one per line, with the listed lines replaced. For example {{1, "one"}}
// gives one, 2, 3 and so on up to 10, and an empty list gives the plain base text.
std::string numbered(std::initializer_list<std::pair<int, const char*>> changed) {
    std::string text;
    for (int i = 1; i <= 10; ++i) {
        std::string line = std::to_string(i);
        for (const auto& [at, replacement] : changed) {
            if (at == i) line = replacement;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace

// Stage, unstage and discard of the first hunk change only the first of two
// hunks, on the side they name.
TEST(DiffViewModelGitTest, FirstHunkActionsChangeOnlyTheFirstHunk) {
    GitFixture git;
    git.commitFile("f.txt", numbered({}), "base");
    git.write("f.txt", numbered({{1, "one"}, {10, "ten"}}));
    Open open(git.repo());
    auto index = [&] { return git.gitOK({"show", ":f.txt"}); };

    open.show(open.row("f.txt", false));
    ASSERT_EQ(open.model.hunkModels().size(), 2u);
    open.model.applyFirstHunkStage();
    // Asks git for the index again on each pass, because the shortcut returns before its work is
    // done.
    EXPECT_TRUE(processEventsUntil([&] { return index() == numbered({{1, "one"}}); }));

    // The file has a staged row only since the last step. Without fresh lists row() could throw
    // for it.
    waitForTask(open.session.context().refreshWorkingTree());
    open.show(open.row("f.txt", true));
    // The refresh after the previous step can reload the diff once more; the
    // shortcut acts only on hunks on screen.
    ASSERT_TRUE(processEventsUntil([&] { return open.model.hunkModels().size() == 1; }));
    open.model.applyFirstHunkUnstage();
    EXPECT_TRUE(processEventsUntil([&] { return index() == numbered({}); }));

    waitForTask(open.session.context().refreshWorkingTree());
    open.show(open.row("f.txt", false));
    ASSERT_TRUE(processEventsUntil([&] { return open.model.hunkModels().size() == 2; }));
    open.model.applyFirstHunkDiscard();
    // The index is back at the base text here, so discarding the first hunk turns "one" back into
    // 1 on disk and leaves "ten" alone.
    EXPECT_TRUE(processEventsUntil([&] { return git.read("f.txt") == numbered({{10, "ten"}}); }));
    EXPECT_EQ(index(), numbered({}));

    // Lets a late alert arrive before the count is checked.
    drainEvents();
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

TEST(DiffViewModelGitTest, AnImagePreviewShowsTheVersionOfTheSelectedRow) {
    GitFixture git;
    // Binary, not UTF-8: a text read would change these bytes.
    const std::string committedBytes("\x89PNG\r\n\x1a\n\x00\xff committed", 19);
    const std::string stagedBytes("\x89PNG\r\n\x1a\n\x00\xfe staged", 16);
    const std::string diskBytes("\x89PNG\r\n\x1a\n\x00\xfd on disk", 17);
    // From here the same path has three different contents: one in the commit, one in the index
    // and one on disk. A preview taken from the wrong place is therefore seen in its bytes.
    const auto commit = git.commitFile("logo.png", committedBytes, "adds the logo");
    git.write("logo.png", stagedBytes);
    git.gitOK({"add", "logo.png"});
    git.write("logo.png", diskBytes);
    Open open(git.repo());
    open.session.selection().setSelectedCommitId(commit);

    struct Case {
        GitFile file;
        DiffImage::Origin origin;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {GitFile::committed(kelvane::CommittedFile("logo.png", kelvane::GitChangeType::added())),
         DiffImage::Origin::commit, committedBytes},
        {open.row("logo.png", true), DiffImage::Origin::index, stagedBytes},
        {open.row("logo.png", false), DiffImage::Origin::workingCopy, diskBytes},
    };
    for (const auto& c : cases) {
        open.show(c.file);
        // A binary change gives no hunks, and that is what makes the model look for a picture.
        EXPECT_TRUE(open.model.hunkModels().empty()) << c.file.id();
        ASSERT_TRUE(open.model.image().has_value()) << c.file.id();
        EXPECT_EQ(open.model.image()->origin, c.origin) << c.file.id();
        EXPECT_EQ(open.model.image()->bytes.toStdString(), c.bytes) << c.file.id();
    }

    // Deleted from disk and index: no blob, no file, no preview.
    git.gitOK({"rm", "-q", "-f", "logo.png"});
    // Without reading the lists again, row() could still return the staged row from before the
    // removal.
    waitForTask(open.session.context().workingTreeManager().loadWorkingTree());
    open.show(open.row("logo.png", true));
    EXPECT_FALSE(open.model.image().has_value());
    EXPECT_EQ(open.alerts.shownCount(), 0);
}

}  // namespace diff_view_model_git_tests
