// The file menus as data over the scripted engine: which items each kind of
// row gets, what the ignore items append, which model counts an open or a
// reveal, and what the items run.
#include "Core/Utilities/PathText.h"
#include "Features/ContextMenus/CommittedFileMenuModel.h"
#include "Features/ContextMenus/FileContextMenu.h"
#include "Features/ContextMenus/GitignorePattern.h"
#include "Features/ContextMenus/MenuDescription.h"
#include "Features/ContextMenus/MultiSelectionContextMenu.h"
#include "Features/WorkingTree/WorkingTreeWorld.h"
#include "Support/RecordingFileOpener.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace file_context_menu_tests {

using namespace nemora;
using kelvane::GitChangeType;
using nemora::testing::describe;
using nemora::testing::drainEvents;
using nemora::testing::findItem;
using nemora::testing::RecordingFileOpener;
using nemora::testing::stagedRow;
using nemora::testing::unstagedRow;
using nemora::testing::WorkingTreeWorld;
using Lines = std::vector<std::string>;

namespace {

// The commit detail as the committed-file menu sees it.
class FakeCommitDetail final : public CommittedFileMenuModel {
public:
    // Reads `folder` at the moment of the call, so a test can take the location away with
    // folder.reset() before it builds the next menu.
    std::optional<std::filesystem::path> repoURL() const override { return folder; }
    bool isStashCommit() const override { return stash; }
    // The path is taken by value, so the coroutine owns it and may move it into `applied`. There
    // is nothing to wait for before co_return.
    QCoro::Task<void> applyStashFile(std::string path) override {
        applied.push_back(std::move(path));
        co_return;
    }
    // Each call appends the count it was given, so a comparison with {1} checks two things at
    // once: there was one call, and it reported one file.
    void trackFinderReveal(std::int64_t count) override { reveals.push_back(count); }
    void trackExternalEditorOpened(std::int64_t count) override { opens.push_back(count); }

    // With this default a committed row b.txt is expected at /repo/b.txt, which differs from the
    // world's own folder and so shows whose location a menu used.
    std::optional<std::filesystem::path> folder = std::filesystem::path("/repo");
    // Set this before building a menu: it decides whether the apply item and its separator come
    // first.
    bool stash = false;
    std::vector<std::string> applied;
    std::vector<std::int64_t> reveals;
    std::vector<std::int64_t> opens;
};

GitFile committedRow(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::committed(kelvane::CommittedFile(path, std::move(change)));
}

// Until `count` git operations have ended, so that no task outlives the world.
void waitForOperations(const WorkingTreeWorld& w, qsizetype count) {
    // The count runs from the creation of the world, not from the last wait, so a test that waits
    // twice passes the running total. Failed operations count too, so a failing call ends the wait
    // instead of timing out. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    ASSERT_TRUE(nemora::testing::processEventsUntil([&] {
        return w.analytics.count("git_operation_completed") + w.analytics.count("git_operation_failed") >= count;
    }));
    drainEvents();
}

}  // namespace

// Builds the menu for each kind of row and compares its whole description, so a missing, extra or
// reordered item fails. Nothing is triggered here.
TEST(FileContextMenuTest, EveryKindOfRowGetsItsMenu) {
    WorkingTreeWorld w;
    FakeCommitDetail detail;
    FakeCommitDetail stash;
    stash.stash = true;
    RecordingFileOpener opener;
    // A submenu is described as one line with its children in braces. The path a.txt lies in no
    // folder, so there is no ignoreFolder child.
    const std::string ignore =
        "contextMenu.file.ignoreMenu { contextMenu.file.ignoreFile(a.txt), contextMenu.file.ignoreExtension(txt) }";
    // Every section but the copy one ends with its own "-", so leaving a section out also leaves
    // out its separator.
    const Lines unstagedHead{"contextMenu.unstagedFile.stage Ctrl+S", "contextMenu.unstagedFile.discard Ctrl+D [destructive]",
                             "contextMenu.unstagedFile.stashFile", ignore, "-"};
    const Lines stagedHead{"contextMenu.stagedFile.unstage Ctrl+U", "contextMenu.stagedFile.discardChanges [destructive]",
                           "contextMenu.stagedFile.stashFile", ignore, "-"};
    const Lines finder{"contextMenu.file.editExternal Ctrl+E", "contextMenu.file.showInFinder Ctrl+R", "-"};
    const Lines copy{"contextMenu.file.copyPath"};
    // Concatenates the sections in order and adds nothing between them. An unstaged modification
    // gives 5 + 3 + 1 = 9 lines, while an unstaged deletion, without the finder section, gives 5 +
    // 1 = 6.
    auto join = [](std::initializer_list<Lines> parts) {
        Lines all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        std::string name;
        GitFile file;
        CommittedFileMenuModel* detail;
        Lines expected;
    };
    // Deleted rows lose the editor and finder items, whether staged, unstaged or committed.
    // Untracked and conflicted rows get the same menu as a modification. A committed row without a
    // detail keeps its items, and only a stash detail puts the apply item in front.
    const std::vector<Case> cases{
        {"unstaged modification", unstagedRow("a.txt"), nullptr, join({unstagedHead, finder, copy})},
        {"untracked", unstagedRow("a.txt", GitChangeType::untracked()), nullptr, join({unstagedHead, finder, copy})},
        {"conflicted", unstagedRow("a.txt", GitChangeType::conflicted()), nullptr, join({unstagedHead, finder, copy})},
        {"unstaged deletion", unstagedRow("a.txt", GitChangeType::deleted()), nullptr, join({unstagedHead, copy})},
        {"staged rename", stagedRow("a.txt", GitChangeType::renamed("old.txt")), nullptr, join({stagedHead, finder, copy})},
        {"staged deletion", stagedRow("a.txt", GitChangeType::deleted()), nullptr, join({stagedHead, copy})},
        {"file of a commit", committedRow("a.txt"), &detail, join({finder, copy})},
        {"file deleted by a commit", committedRow("a.txt", GitChangeType::deleted()), &detail, copy},
        {"file of a stash", committedRow("a.txt"), &stash,
         join({{"contextMenu.committedFile.applyStashedFile", "-"}, finder, copy})},
        {"file of a commit without a detail", committedRow("a.txt"), nullptr, join({finder, copy})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(FileContextMenu{c.file, w.model.get(), c.detail, &opener}.items()), c.expected);
    }
}

// Each label and its pattern stand at the same position in a case. The file item ignores the whole
// path, the folder item just the innermost folder: src/app/main.c gives "src/app/main.c" and
// "app/". Only the last suffix is an extension, so archive.tar.gz gives "*.gz", and the leading
// dot of .env does not start one.
TEST(FileContextMenuTest, TheIgnoreItemsOfAPathNameItsFileExtensionAndInnermostFolder) {
    struct Case {
        std::string path;
        Lines items;
        std::vector<std::string> patterns;
    };
    const std::vector<Case> cases{
        {"src/app/main.c",
         {"contextMenu.file.ignoreFile(main.c)", "contextMenu.file.ignoreExtension(c)", "contextMenu.file.ignoreFolder(app)"},
         {"src/app/main.c", "*.c", "app/"}},
        {"a/b/c.txt",
         {"contextMenu.file.ignoreFile(c.txt)", "contextMenu.file.ignoreExtension(txt)", "contextMenu.file.ignoreFolder(b)"},
         {"a/b/c.txt", "*.txt", "b/"}},
        {"Makefile", {"contextMenu.file.ignoreFile(Makefile)"}, {"Makefile"}},
        {"tools/.env", {"contextMenu.file.ignoreFile(.env)", "contextMenu.file.ignoreFolder(tools)"}, {"tools/.env", "tools/"}},
        {"archive.tar.gz", {"contextMenu.file.ignoreFile(archive.tar.gz)", "contextMenu.file.ignoreExtension(gz)"},
         {"archive.tar.gz", "*.gz"}},
        // Labels show the names as they are; patterns take them literally.
        {"#notes/!v[1]*.md",
         {"contextMenu.file.ignoreFile(!v[1]*.md)", "contextMenu.file.ignoreExtension(md)",
          "contextMenu.file.ignoreFolder(#notes)"},
         {"\\#notes/!v\\[1]\\*.md", "*.md", "\\#notes/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new world for each case starts the recorded calls and the operation count from zero,
        // so the number of patterns is the exact count to wait for.
        WorkingTreeWorld w;
        // The items are kept in a named vector because `menu` points into it.
        const auto items = FileContextMenu{unstagedRow(c.path), w.model.get()}.items();
        const MenuItem* menu = nullptr;
        for (const auto& item : items) {
            // findItem returns only items of kind action, so the submenu itself has to be looked
            // up by hand.
            if (item.title.key == QStringLiteral("contextMenu.file.ignoreMenu")) menu = &item;
        }
        // Stops the test before a null `menu` is dereferenced below.
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(describe(menu->children), c.items);
        // All children are triggered before any wait, so their tasks can overlap.
        for (const auto& child : menu->children) child.trigger();
        waitForOperations(w, static_cast<qsizetype>(c.patterns.size()));
        std::vector<std::string> appended;
        for (const auto& call : w.fake->calls(&kelvane::GitRepositoryProtocol::ignore)) {
            appended.push_back(call.arguments.at(0));
        }
        // Each click is its own task: they may finish in any order.
        auto expected = c.patterns;
        // Both lists are sorted, so only the order is ignored: a pattern appended twice would
        // still fail. For src/app/main.c both become "*.c", "app/", "src/app/main.c".
        std::sort(appended.begin(), appended.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(appended, expected);
    }
}

TEST(FileContextMenuTest, PatternsEscapeWhatTheIgnoreSyntaxWouldReadAsSpecial) {
    struct Case {
        std::string name;
        std::string pattern;
    };
    // The place of a character matters: # and ! are escaped only at the start, and spaces only at
    // the end, each one separately. The characters *, ?, [ and the backslash are escaped anywhere,
    // while a closing ] stays bare. In the last case the name's backslash is doubled first and the
    // trailing space then gets its own, which makes three backslashes before the space.
    const std::vector<Case> cases{
        {"plain.txt", "plain.txt"},
        {"#hash", "\\#hash"},
        {"!bang", "\\!bang"},
        {"mid#dle!", "mid#dle!"},
        {"star*", "star\\*"},
        {"what?", "what\\?"},
        {"[ab]", "\\[ab]"},
        {"back\\slash", "back\\\\slash"},
        {"trailing  ", "trailing\\ \\ "},
        {" leading", " leading"},
        {"dir/sub dir/x", "dir/sub dir/x"},
        {"slash\\ ", "slash\\\\\\ "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GitignorePattern::escaped(c.name), c.pattern);
    }
    // The leading "*." is the pattern's own wildcard and stays unescaped; only the extension
    // itself is taken literally.
    EXPECT_EQ(GitignorePattern::forExtension("a*"), "*.a\\*");
    EXPECT_EQ(GitignorePattern::forExtension("x "), "*.x\\ ");
    // The slash is appended after the name, so the space is no longer at the end of the pattern
    // and needs no escape. The ! still comes first and does.
    EXPECT_EQ(GitignorePattern::forFolder("!dir "), "\\!dir /");
}

// One opener and one clipboard serve four menus in turn, so the later checks depend on what the
// earlier steps left behind.
TEST(FileContextMenuTest, OpenAndRevealReachTheOpenerAndCountOnTheMenusModelOnly) {
    WorkingTreeWorld w;
    FakeCommitDetail detail;
    RecordingFileOpener opener;
    const std::string repo = w.path.string();

    const auto working = FileContextMenu{unstagedRow("src/a.txt"), w.model.get(), nullptr, &opener}.items();
    findItem(working, "contextMenu.file.editExternal")->trigger();
    findItem(working, "contextMenu.file.showInFinder")->trigger();
    findItem(working, "contextMenu.file.copyPath")->trigger();
    const QString expected = QString::fromStdString(repo + "/src/a.txt");
    // The outer list has one entry per call and the inner one the paths of that call: here one
    // call with one path.
    EXPECT_EQ(opener.opened, std::vector<QStringList>{{expected}});
    EXPECT_EQ(opener.revealed, std::vector<QStringList>{{expected}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(w.analytics.count("external_editor_opened"), 1);
    EXPECT_EQ(w.analytics.count("finder_reveal"), 1);

    // Both models are given. The detail must win, for the location (/repo instead of the world's
    // folder) as well as for the counts.
    const auto committed = FileContextMenu{committedRow("b.txt"), w.model.get(), &detail, &opener}.items();
    findItem(committed, "contextMenu.file.editExternal")->trigger();
    findItem(committed, "contextMenu.file.showInFinder")->trigger();
    EXPECT_EQ(opener.opened.back(), QStringList{QStringLiteral("/repo/b.txt")});
    EXPECT_EQ(detail.opens, std::vector<std::int64_t>{1});
    EXPECT_EQ(detail.reveals, std::vector<std::int64_t>{1});
    EXPECT_EQ(w.analytics.count("external_editor_opened"), 1) << "the working tree counted nothing more";

    // A name that is not UTF-8 reaches the opener with its bytes.
    const auto latin1 = FileContextMenu{unstagedRow("caf\xe9.txt"), w.model.get(), nullptr, &opener}.items();
    findItem(latin1, "contextMenu.file.editExternal")->trigger();
    findItem(latin1, "contextMenu.file.showInFinder")->trigger();
    // Compared as bytes, because 0xE9 followed by a dot is not valid UTF-8 and
    // QString::fromStdString would replace it in the expected text.
    EXPECT_EQ(pathBytes(opener.opened.back().at(0)), repo + "/caf\xe9.txt");
    EXPECT_EQ(pathBytes(opener.revealed.back().at(0)), repo + "/caf\xe9.txt");
    // Removes the entries of this menu, so that the sizes checked at the end are two: the working
    // row and the committed row.
    opener.opened.pop_back();
    opener.revealed.pop_back();

    // Without a location both items stay and do nothing; copy copies nothing.
    detail.folder.reset();
    // Neither source can give a location now: the model is null and the detail's folder was reset.
    const auto nowhere = FileContextMenu{committedRow("b.txt"), nullptr, &detail, &opener}.items();
    findItem(nowhere, "contextMenu.file.editExternal")->trigger();
    findItem(nowhere, "contextMenu.file.showInFinder")->trigger();
    findItem(nowhere, "contextMenu.file.copyPath")->trigger();
    EXPECT_EQ(opener.opened.size(), 2u);
    EXPECT_EQ(opener.revealed.size(), 2u);
    EXPECT_EQ(detail.opens.size(), 1u);
    // The clipboard still held the path of src/a.txt, so an empty text shows that the copy item
    // ran and replaced it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST(FileContextMenuTest, RowItemsRunTheirOneCallAndAStashFileIsApplied) {
    using Protocol = kelvane::GitRepositoryProtocol;
    struct Case {
        GitFile file;
        std::string item;
        std::string call;
    };
    const std::vector<Case> cases{
        {unstagedRow("a.txt"), "contextMenu.unstagedFile.stage", "stageFile(a.txt)"},
        {unstagedRow("a.txt"), "contextMenu.unstagedFile.discard", "discardFile(a.txt)"},
        {unstagedRow("a.txt"), "contextMenu.unstagedFile.stashFile", "stashFile(a.txt, none)"},
        {stagedRow("b.txt"), "contextMenu.stagedFile.unstage", "unstageFile(b.txt)"},
        {stagedRow("b.txt"), "contextMenu.stagedFile.discardChanges", "discardStagedFile(b.txt)"},
        {stagedRow("b.txt"), "contextMenu.stagedFile.stashFile", "stashFile(b.txt, none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        WorkingTreeWorld w;
        w.fake->on(&Protocol::getStashes).returns({});
        // Building the world may already have made calls, so the log is read from this index on.
        const auto before = w.fake->calls().size();
        // The temporary vector of items lives until the end of the full expression, so the found
        // pointer is still valid when trigger() runs.
        findItem(FileContextMenu{c.file, w.model.get()}.items(), c.item)->trigger();
        waitForOperations(w, 1);
        // A copy, so the erase below leaves the fake's own log alone.
        auto calls = w.fake->calls();
        // A discard reads the index entry first, for its undo.
        if (calls.size() > before && calls[before].operation == "stagedEntry") {
            // The next call moves into the freed position, so the action's own call is at `before`
            // whether or not the index entry was read.
            calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(before));
        }
        // Guards the index below. Only the first call is compared; those after it are not checked.
        ASSERT_GT(calls.size(), before);
        EXPECT_EQ(calls[before].text(), c.call);
    }

    FakeCommitDetail stash;
    stash.stash = true;
    // Applying a stashed file needs just the detail, so the working tree model is null.
    findItem(FileContextMenu{committedRow("s/x.c"), nullptr, &stash}.items(), "contextMenu.committedFile.applyStashedFile")
        ->trigger();
    // The fake detail records no operation in any analytics, so waitForOperations would have
    // nothing to count here.
    drainEvents();
    EXPECT_EQ(stash.applied, std::vector<std::string>{"s/x.c"});

    // Without a model the items are there and do nothing.
    const auto orphan = FileContextMenu{unstagedRow("a.txt")}.items();
    EXPECT_TRUE(findItem(orphan, "contextMenu.unstagedFile.stage")->trigger());
}

TEST(MultiSelectionContextMenuTest, ItemsFollowTheKindsAndCountOfTheRows) {
    // Three different changes on purpose: unlike the single-row menu, this one does not vary with
    // them.
    const GitFile a = unstagedRow("a.txt", GitChangeType::conflicted());
    const GitFile b = unstagedRow("b.txt", GitChangeType::deleted());
    const GitFile c = unstagedRow("c.txt", GitChangeType::untracked());
    const GitFile s1 = stagedRow("s1.txt");
    const GitFile s2 = stagedRow("s2.txt");
    struct Case {
        std::string name;
        std::vector<GitFile> files;
        Lines expected;
    };
    // The argument in each label is the number of rows. One staged row among unstaged ones removes
    // both stage and unstage, and the other three items stay.
    const std::vector<Case> cases{
        {"unstaged rows of every change", {a, b, c},
         {"contextMenu.multi.stage(3)", "contextMenu.multi.discard(3) [destructive]", "contextMenu.multi.ignore(3)",
          "contextMenu.multi.stash(3)"}},
        {"staged rows", {s1, s2},
         {"contextMenu.multi.unstage(2)", "contextMenu.multi.discard(2) [destructive]", "contextMenu.multi.ignore(2)",
          "contextMenu.multi.stash(2)"}},
        {"mixed kinds", {a, s1},
         {"contextMenu.multi.discard(2) [destructive]", "contextMenu.multi.ignore(2)", "contextMenu.multi.stash(2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(MultiSelectionContextMenu{c.files, nullptr}.items()), c.expected);
    }
}

TEST(MultiSelectionContextMenuTest, DiscardAndIgnoreRunOncePerFileInListOrderAndStageOnceForAll) {
    using Protocol = kelvane::GitRepositoryProtocol;
    WorkingTreeWorld w;
    w.fake->on(&Protocol::getStashes).returns({});
    // The names are not in alphabetical order, so a sorted run would be noticed, and the kinds are
    // mixed so that each row must choose its own discard call.
    const std::vector<GitFile> rows{unstagedRow("z.txt"), stagedRow("a.txt"), unstagedRow("m*.txt")};
    const auto items = MultiSelectionContextMenu{rows, w.model.get()}.items();

    // The second discard waits for the first.
    auto held = w.fake->hold(&Protocol::discardFile);
    findItem(items, "contextMenu.multi.discard")->trigger();
    // Here the discard of z.txt has begun and is held. Draining the events then gives a.txt the
    // chance to start too early, which the next check would catch.
    held.waitUntilEntered();
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::discardStagedFile), 0u);
    held.release();
    waitForOperations(w, 3);
    findItem(items, "contextMenu.multi.ignore")->trigger();
    // A running total: three discards and then three ignores, one operation per file.
    waitForOperations(w, 6);

    Lines calls;
    for (const auto& call : w.fake->calls()) {
        // rfind with position 0 is a prefix test, which takes discardFile and discardStagedFile
        // alike and leaves out other calls such as the index reads. The expected list shows m*.txt
        // escaped for ignore but passed as it is to discard.
        if (call.operation.rfind("discard", 0) == 0 || call.operation == "ignore") calls.push_back(call.text());
    }
    EXPECT_EQ(calls, (Lines{"discardFile(z.txt)", "discardStagedFile(a.txt)", "discardFile(m*.txt)", "ignore(z.txt)",
                            "ignore(a.txt)", "ignore(m\\*.txt)"}));

    const std::vector<GitFile> unstaged{unstagedRow("b.txt"), unstagedRow("a.txt")};
    findItem(MultiSelectionContextMenu{unstaged, w.model.get()}.items(), "contextMenu.multi.stage")->trigger();
    findItem(MultiSelectionContextMenu{unstaged, w.model.get()}.items(), "contextMenu.multi.stash")->trigger();
    // Two more than before, since staging and stashing each count as one operation for both files.
    waitForOperations(w, 8);
    EXPECT_EQ(w.fake->calls(&Protocol::stageFiles).at(0).text(), "stageFiles([b.txt, a.txt])");
    EXPECT_EQ(w.fake->calls(&Protocol::stashFiles).at(0).text(), "stashFiles([b.txt, a.txt], none)");
}

}  // namespace file_context_menu_tests
