// The conflict file loader on real git: scratch repositories stopped by each
// operation git has, with an isolated configuration.
#include "Features/Conflict/Loading/ConflictFileLoader.h"

#include "Support/BusyPool.h"
#include "Support/ConflictScratch.h"
#include "Support/TaskWait.h"

#include <kelvane/Extensions/StringExtensions.h>
#include "Features/Conflict/Domain/ConflictSelection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace conflict_file_loader_git_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using nemora::testing::BusyPool;
using nemora::testing::ConflictScratch;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

using Stop = ConflictScratch::Stop;

// Loads, saves and review writes run against conflicts that git itself produced in a scratch
// repository. The helpers above the tests create a stopped merge or write index stages directly,
// and then refresh the conflict manager so that the loader starts from current state. The tests
// compare the load's result with what is left in the index, in the working tree and in the
// recorded analytics events. Refused files must come through unchanged, settled ones must end up
// staged, and saved ones must hold the exact bytes.
bool mentions(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
}

// What is at a path of the working tree, links shown as links.
std::string onDisk(const ConflictScratch& s, const std::string& path) {
    // The link itself is examined, not its target, so a link whose target is missing still shows
    // as a link. The error_code overload turns a missing path into a status that is reported as
    // "(nothing)".
    const fs::path location = s.fixture.repo() / path;
    std::error_code error;
    const auto status = fs::symlink_status(location, error);
    if (!fs::exists(status)) return "(nothing)";
    if (fs::is_symlink(status)) return "link -> " + fs::read_symlink(location).string();
    return "file: " + s.fixture.read(path);
}

void commitSymlink(ConflictScratch& s, const std::string& path, const std::string& target, const std::string& message) {
    const fs::path location = s.fixture.repo() / path;
    std::error_code ignored;
    // create_symlink fails when the name is taken, so an earlier link has to go first. On the
    // first commit there is nothing to remove, which is why the error is ignored.
    fs::remove(location, ignored);
    fs::create_symlink(target, location);
    s.fixture.gitOK({"add", "--", path});
    s.fixture.gitOK({"commit", "-q", "-m", message});
}

// A merge of `ours` into `theirs` text of `path` after a base commit that
// may carry attributes.
void mergeTexts(ConflictScratch& s, const std::string& base, const std::string& ours, const std::string& theirs,
                const std::string& attributes = {}) {
    // The attributes are committed before the branches part, so both sides carry them and they are
    // in force when the merge runs.
    if (!attributes.empty()) s.fixture.commitFile(".gitattributes", attributes, "attributes");
    s.fixture.commitFile(s.path, base, "base");
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile(s.path, theirs, "theirs change");
    // Back on main, HEAD becomes the ours side and feature the theirs side. Swapping the branches
    // would swap the stages 2 and 3 that the tests rely on.
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.commitFile(s.path, ours, "ours change");
    s.expectStopped({"merge", "feature"});
    waitForTask(s.conflicts.refreshConflictState());
}

// Stages 1 to 3 of `path` written straight into the index, ours and theirs
// the same blob: a conflict git can leave (no operation in progress).
void conflictWithIdenticalSides(ConflictScratch& s, const std::string& side) {
    // The path is first committed normally, which gives it a stage 0 entry that has to be cleared
    // below.
    s.fixture.commitFile(s.path, ConflictScratch::text(""), "base");
    auto blob = [&](const std::string& content) {
        std::string id = s.fixture.gitOK({"hash-object", "-w", "--stdin"}, content);
        // git prints a newline after the id. Keeping only the 40 digits of a SHA-1 name stops it
        // from breaking the index lines built below.
        id.resize(40);
        return id;
    };
    const std::string base = blob(ConflictScratch::text(""));
    const std::string both = blob(side);
    // The first line, with mode 0, removes the path's existing entry. The next three add stage 1
    // with the base blob and stages 2 and 3 with the same blob, all as ordinary files of mode
    // 100644.
    s.fixture.gitOK({"update-index", "--index-info"},
                    "0 0000000000000000000000000000000000000000\t" + s.path + "\n" +
                        "100644 " + base + " 1\t" + s.path + "\n" +
                        "100644 " + both + " 2\t" + s.path + "\n" +
                        "100644 " + both + " 3\t" + s.path + "\n");
    waitForTask(s.conflicts.refreshConflictState());
}

}  // namespace

// One loop covers each way of stopping, because the operation decides which context is present: a
// cherry-pick and a rebase have an incoming change, a revert has neither that nor histories, and
// an applied stash has no operation at all.
TEST(ConflictFileLoaderGitTest, EveryOperationLoadsWithItsOriginsHistoriesAndIncomingChange) {
    struct Case {
        std::string label;
        Stop stop;
        std::optional<ConflictOperation> operation;
        std::optional<std::string> oursBranch;  // a rebase replays on a detached HEAD
        bool incomingChange;                    // the picked commit's own change
        bool histories;
    };
    const std::vector<Case> cases = {
        {"merge", Stop::merge, ConflictOperation::merge, "main", false, true},
        {"cherry-pick", Stop::cherryPick, ConflictOperation::cherryPick, "main", true, true},
        {"revert", Stop::revert, ConflictOperation::revert, "main", false, false},
        {"rebase", Stop::rebase, ConflictOperation::rebase, std::nullopt, true, true},
        {"stash apply", Stop::stashApply, std::nullopt, "main", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConflictScratch s;
        // The returned commit is the one being brought in; its short hash is expected as the
        // origin of theirs, except for the stash, which has an origin of its own.
        const std::string incoming = s.stop(c.stop);
        const ConflictLoadResult result = waitForTask(s.loader().load(s.file()));
        ASSERT_EQ(result.kind(), ConflictLoadResult::Case::loaded);
        // The session belongs to the result, so the result is kept in a named variable for as long
        // as the session is used.
        const LoadedConflictSession& session = *result.session();

        EXPECT_EQ(session.filePath, "f");
        EXPECT_EQ(session.currentOperation, c.operation);
        EXPECT_EQ(session.document.hunks.size(), 3u);
        // HEAD stays on the ours side while git is stopped. Only the rebase has no branch to name
        // here, since its HEAD is detached.
        EXPECT_EQ(session.origins.ours, ConflictSideOrigin::commit(kelvane::shortHash(s.revParse("HEAD")), c.oursBranch));
        if (c.stop == Stop::stashApply) {
            EXPECT_EQ(session.origins.theirs, ConflictSideOrigin::stash());
        } else {
            EXPECT_EQ(session.origins.theirs,
                      ConflictSideOrigin::commit(kelvane::shortHash(incoming), s.conflicts.theirsBranchName()));
        }
        // The check above takes the branch name from the manager, so it would also pass if both
        // were wrong. For the merge the name is known and is compared with a literal.
        if (c.stop == Stop::merge) {
            EXPECT_EQ(session.origins.theirs.branch(), "feature");
        }

        EXPECT_EQ(session.incomingChangeDescription.has_value(), c.incomingChange);
        if (c.incomingChange) {
            EXPECT_TRUE(mentions(session.incomingChangeDescription, "theirs change"));
            // The leading plus shows that the description holds the diff's added line and not just
            // the commit's title.
            EXPECT_TRUE(mentions(session.incomingChangeDescription, "+two theirs"));
        }
        if (c.histories) {
            EXPECT_TRUE(mentions(session.sideHistories.ours, "ours change"));
            // Each history must leave out the other side's commit, which catches swapped sides as
            // well as a range that reaches too far.
            EXPECT_FALSE(mentions(session.sideHistories.ours, "theirs change"));
            EXPECT_TRUE(mentions(session.sideHistories.theirs, "theirs change"));
            EXPECT_FALSE(mentions(session.sideHistories.theirs, "ours change"));
        } else {
            EXPECT_EQ(session.sideHistories, (SidePair<std::optional<std::string>>()));
        }
        // Every stage has a base; the incoming change stands for theirs.
        EXPECT_TRUE(session.sideChangeDescriptions.ours.has_value());
        EXPECT_EQ(session.sideChangeDescriptions.theirs.has_value(), !c.incomingChange);

        const auto events = s.analytics.events();
        ASSERT_EQ(events.size(), 2u);
        // Only the cherry-pick's label differs from its analytics value, by an underscore in place
        // of the hyphen. The stash has no operation and is reported as "unknown".
        const QString operation = c.operation ? QString::fromStdString(
                                                    c.stop == Stop::cherryPick ? "cherry_pick" : c.label)
                                              : QString("unknown");
        EXPECT_EQ(events[0].name, "conflict_view_opened");
        EXPECT_EQ(events[0].properties.primitiveValues(),
                  (QVariantMap{{"operation", operation}, {"hunk_count", 3}, {"is_large_file", false}}));
        EXPECT_EQ(events[1].name, "conflict_file_selected");
        EXPECT_EQ(events[1].properties.primitiveValues(), (QVariantMap{{"operation", operation}, {"hunk_count", 3}}));
        // Nothing was written or staged.
        EXPECT_NE(s.unmerged(), "");
    }
}

// Each case is a conflict that the line-by-line editor cannot represent faithfully. The index and
// the file are recorded before the load and compared afterwards, so a refusal that changed either
// one would fail.
TEST(ConflictFileLoaderGitTest, WhatIsNotTextBothSidesChangedIsRefusedAndLeftAsItWas) {
    const std::string ours = ConflictScratch::text("ours");
    const std::string theirs = ConflictScratch::text("theirs");
    const std::string base = ConflictScratch::text("");
    struct Case {
        std::string label;
        std::string path;
        std::function<void(ConflictScratch&)> stop;
    };
    const std::vector<Case> cases = {
        {"modify/delete", "f",
         [&](ConflictScratch& s) {
             s.fixture.commitFile("f", base, "base");
             s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
             // Deleting the file on one side and changing it on the other leaves the index with
             // stages 1 and 2 but no stage 3.
             s.fixture.gitOK({"rm", "-q", "f"});
             s.fixture.gitOK({"commit", "-q", "-m", "gone"});
             s.fixture.gitOK({"checkout", "-q", "main"});
             s.fixture.commitFile("f", ours, "ours change");
             s.expectStopped({"merge", "feature"});
         }},
        // Blocks of ten-character markers: not seen as blocks, still conflicts.
        {"conflict-marker-size=10", "f",
         [&](ConflictScratch& s) { mergeTexts(s, base, ours, theirs, "f conflict-marker-size=10\n"); }},
        // git leaves ours without markers; theirs would be dropped.
        {"-merge", "f", [&](ConflictScratch& s) { mergeTexts(s, base, ours, theirs, "f -merge\n"); }},
        {"binary", "f",
         [&](ConflictScratch& s) {
             // The lengths are spelled out because a plain literal would end at its zero byte.
             // "base" plus the zero and the newline makes 6, and "theirs" makes 8. The zero byte
             // is what makes git treat the file as binary.
             mergeTexts(s, std::string("base\0\n", 6), std::string("ours\0\n", 6), std::string("theirs\0\n", 8));
         }},
        {"not UTF-8", "f",
         [&](ConflictScratch& s) { mergeTexts(s, "caf\xe9\nbase\n", "caf\xe9\nours\n", "caf\xe9\ntheirs\n"); }},
        {"symlink", "link",
         [&](ConflictScratch& s) {
             // The stages of a link hold its target, so base, ours and theirs are the names a, b
             // and c and not lines of text.
             commitSymlink(s, "link", "a", "base");
             s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
             commitSymlink(s, "link", "c", "theirs change");
             s.fixture.gitOK({"checkout", "-q", "main"});
             commitSymlink(s, "link", "b", "ours change");
             s.expectStopped({"merge", "feature"});
             // What the link points at must be neither read nor staged.
             s.fixture.write("b", "outside the conflict\n");
         }},
        // A hand resolution equal to ours cannot be told from ours left in place.
        {"resolved by hand to ours", "f",
         [&](ConflictScratch& s) {
             // The merge first leaves markers in the file, and the next line replaces them with
             // ours. The file then looks like the "-merge" case, where theirs was never
             // considered, so staging it could lose theirs.
             mergeTexts(s, base, ours, theirs);
             s.fixture.write("f", ours);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConflictScratch s;
        // The path has to be set before the stop runs, because mergeTexts commits to the path
        // stored in the scratch.
        s.path = c.path;
        c.stop(s);
        // The modify/delete and symlink cases stop the merge themselves without a refresh, so it
        // is done here for all of them; for the others it is a harmless repeat.
        waitForTask(s.conflicts.refreshConflictState());
        const std::string index = s.index();
        const std::string file = onDisk(s, c.path);
        // If git had merged cleanly, the comparisons below would prove nothing, so the case ends
        // here unless a conflict is really there.
        ASSERT_NE(s.unmerged(), "");

        // A throwing load is recorded as a failure instead of ending the test, so the state checks
        // and the remaining cases still run.
        try {
            EXPECT_EQ(waitForTask(s.loader().load(s.file())).kind(), ConflictLoadResult::Case::notContentConflict);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the load failed: " << error.what();
        }
        EXPECT_EQ(s.index(), index);
        EXPECT_EQ(onDisk(s, c.path), file);
        // A refused file never opens the editor, so neither the opened nor the selected event may
        // be sent.
        EXPECT_TRUE(s.analytics.events().empty());
    }
}

TEST(ConflictFileLoaderGitTest, SettledFilesAreStagedWithoutTheEditor) {
    {
        SCOPED_TRACE("identical sides: the working file is not even read");
        ConflictScratch s;
        const std::string side = ConflictScratch::text("same");
        conflictWithIdenticalSides(s, side);
        // With the file gone, the content can only come from the stages. The load must still
        // succeed and put the file back, as the read below confirms.
        fs::remove(s.fixture.repo() / "f");
        EXPECT_EQ(waitForTask(s.loader().load(s.file())).kind(), ConflictLoadResult::Case::autoResolved);
        EXPECT_EQ(s.unmerged(), "");
        EXPECT_EQ(s.staged("f"), side);
        EXPECT_EQ(s.fixture.read("f"), side);
        EXPECT_TRUE(s.analytics.events().empty());
    }
    {
        SCOPED_TRACE("resolved by hand");
        ConflictScratch s;
        s.stop(Stop::merge);
        // This text matches neither side and has no markers, so it counts as a finished
        // resolution. Text equal to ours would be refused instead.
        const std::string resolved = ConflictScratch::text("both");
        s.fixture.write("f", resolved);
        EXPECT_EQ(waitForTask(s.loader().load(s.file())).kind(), ConflictLoadResult::Case::autoResolved);
        EXPECT_EQ(s.unmerged(), "");
        EXPECT_EQ(s.staged("f"), resolved);
        EXPECT_EQ(s.fixture.read("f"), resolved);
        EXPECT_TRUE(s.analytics.events().empty());
    }
}

TEST(ConflictFileLoaderGitTest, SaveStagesAndAReviewWriteLeavesThePathUnmerged) {
    ConflictScratch s;
    s.stop(Stop::merge);
    const ConflictFileLoader loader = s.loader();
    ASSERT_EQ(waitForTask(loader.load(s.file())).kind(), ConflictLoadResult::Case::loaded);
    // The load has already sent its two events; clearing them lets the checks below count only
    // what the writes send.
    s.analytics.clear();

    // The carriage returns must reach the disk unchanged, while the index keeps its stages: a
    // review write touches the file alone.
    waitForTask(loader.writeForReview("f", "partly\r\nresolved\r\n", std::nullopt));
    EXPECT_EQ(s.fixture.read("f"), "partly\r\nresolved\r\n");
    // The repository-wide list equals the list for this path, so f is the only unmerged entry.
    EXPECT_EQ(s.unmerged(), s.fixture.gitOK({"ls-files", "-u", "--", "f"}));
    EXPECT_NE(s.unmerged(), "");
    EXPECT_TRUE(s.analytics.events().empty());

    // The save writes over the review text, stages the result and so clears the conflict. The 3
    // passed last comes back as hunk_count in the event.
    waitForTask(loader.save("f", "resolved\n", std::nullopt, 3));
    EXPECT_EQ(s.unmerged(), "");
    EXPECT_EQ(s.staged("f"), "resolved\n");
    EXPECT_EQ(s.fixture.read("f"), "resolved\n");
    const auto events = s.analytics.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "conflict_resolution_saved");
    EXPECT_EQ(events[0].properties.primitiveValues(), (QVariantMap{{"operation", "merge"}, {"hunk_count", 3}}));
}

// A link can sit in two places: as a folder on the way to the file, and as the file itself. Both
// kinds of write have to throw for each of them, leaving the target folder and its file untouched.
TEST(ConflictFileLoaderGitTest, SavesAndReviewWritesNeverGoThroughASymbolicLink) {
    ConflictScratch s;
    s.stop(Stop::merge);
    const fs::path outside = s.fixture.root() / "outside";
    fs::create_directories(outside);
    s.fixture.write("../outside/kept", "kept\n");
    fs::create_symlink(outside, s.fixture.repo() / "folder");
    fs::create_symlink(outside / "kept", s.fixture.repo() / "file");

    for (const std::string path : {"folder/f", "file"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(waitForTask(s.loader().writeForReview(path, "written\n", std::nullopt)), fs::filesystem_error);
        EXPECT_THROW(waitForTask(s.loader().save(path, "written\n", std::nullopt, 1)), fs::filesystem_error);
    }
    EXPECT_TRUE(s.analytics.events().empty());
    // Following the folder link would have created f in here, outside the repository.
    EXPECT_FALSE(fs::exists(outside / "f"));
    EXPECT_EQ(s.fixture.read("../outside/kept"), "kept\n");
    // Replacing the link with a regular file would also leave the target intact, so the link
    // itself is checked too.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.fixture.repo() / "file")));
}

TEST(ConflictFileLoaderGitTest, WithAGateASaveIssuedDuringALoadWaitsAndWaitersRunInArrivalOrder) {
    ConflictScratch s;
    s.stop(Stop::merge);
    const ConflictFileLoader loader = s.loader(std::make_shared<SerialGate>());
    const ConflictFileLoader copy = loader;  // copies share the gate

    // Holds the load back, so that the save and the review write are both issued while it is
    // unfinished.
    BusyPool busy;
    auto load = loader.load(s.file());
    auto save = copy.save("f", "saved\n", std::nullopt, 3);
    auto review = loader.writeForReview("f", "for review\n", std::nullopt);
    // The load waits on git; the save and the write wait on the gate.
    EXPECT_TRUE(loader.gate()->isBusy());
    // The path is still unmerged, which shows that the save has not started ahead of its turn.
    EXPECT_NE(s.unmerged(), "");
    // The release has to come before the waits below, since the load cannot finish until then and
    // the two writes queue behind it.
    busy.release();

    // Had the save gone first, the load would have found the path merged.
    EXPECT_EQ(waitForTask(std::move(load)).kind(), ConflictLoadResult::Case::loaded);
    waitForTask(std::move(save));
    waitForTask(std::move(review));
    // The two values together prove the order. The save staged "saved" and the review write then
    // replaced only the file; run the other way round, the file would read "saved" as well.
    EXPECT_EQ(s.staged("f"), "saved\n");
    EXPECT_EQ(s.fixture.read("f"), "for review\n");
    EXPECT_FALSE(loader.gate()->isBusy());
}

// The editor's choice, saved over a real merge of one block: the file and
// its staged version hold exactly the chosen bytes, in the file's mode.
TEST(ConflictFileLoaderGitTest, TheChosenLinesAreSavedByteForByte) {
    using Action = ConflictToggleAction;
    // The two sides differ from the base by one character at the end of this line, so a cut
    // anywhere in it would show in the saved bytes.
    const std::string longLine(300000, 'x');
    struct Case {
        std::string label;
        std::string base, ours, theirs;
        std::vector<Action> clicks;  // on the one block
        std::string expected;
        bool executable = false;
    };
    // Clicking a side adds its lines after those already chosen. Ours then theirs gives "c ours"
    // and "c theirs" in that order, with a line break put in between although ours ends without
    // one. The reverse order ends on "c ours", so the file has no final newline.
    const std::vector<Case> cases = {
        {"CRLF", "a\r\nb\r\nc\r\n", "a\r\nb ours\r\nc\r\n", "a\r\nb theirs\r\nc\r\n",
         {Action::all(0, ConflictSide::theirs)}, "a\r\nb theirs\r\nc\r\n"},
        {"no final newline: ours", "a\nb\nc", "a\nb\nc ours", "a\nb\nc theirs", {Action::all(0, ConflictSide::ours)},
         "a\nb\nc ours"},
        {"CRLF, no final newline: theirs", "a\r\nc", "a\r\nc ours", "a\r\nc theirs",
         {Action::all(0, ConflictSide::theirs)}, "a\r\nc theirs"},
        // Only ours lacks it: the line written last decides.
        {"ours without it, then theirs", "a\nc", "a\nc ours", "a\nc theirs\n",
         {Action::all(0, ConflictSide::ours), Action::all(0, ConflictSide::theirs)}, "a\nc ours\nc theirs\n"},
        {"theirs, then ours without it", "a\nc", "a\nc ours", "a\nc theirs\n",
         {Action::all(0, ConflictSide::theirs), Action::all(0, ConflictSide::ours)}, "a\nc theirs\nc ours"},
        {"executable", "#!/bin/sh\nb\n", "#!/bin/sh\nb ours\n", "#!/bin/sh\nb theirs\n",
         {Action::all(0, ConflictSide::ours)}, "#!/bin/sh\nb ours\n", true},
        {"a very long line", "a\n" + longLine + "\nc\n", "a\n" + longLine + "o\nc\n", "a\n" + longLine + "t\nc\n",
         {Action::all(0, ConflictSide::theirs)}, "a\n" + longLine + "t\nc\n"},
        {"a carriage return inside a line", "a\rb\nc\n", "a\rb ours\nc\n", "a\rb theirs\nc\n",
         {Action::all(0, ConflictSide::ours)}, "a\rb ours\nc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConflictScratch s;
        s.fixture.commitFile("f", c.base, "base");
        // The mode is committed before the branches part, so both sides inherit it and only the
        // text is in conflict.
        if (c.executable) {
            fs::permissions(s.fixture.repo() / "f", fs::perms::owner_exec, fs::perm_options::add);
            s.fixture.gitOK({"commit", "-q", "-am", "executable"});
        }
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        s.fixture.commitFile("f", c.theirs, "theirs change");
        s.fixture.gitOK({"checkout", "-q", "main"});
        s.fixture.commitFile("f", c.ours, "ours change");
        s.expectStopped({"merge", "feature"});
        waitForTask(s.conflicts.refreshConflictState());

        const ConflictLoadResult result = waitForTask(s.loader().load(s.file()));
        ASSERT_EQ(result.kind(), ConflictLoadResult::Case::loaded);
        const LoadedConflictSession& session = *result.session();
        ASSERT_EQ(session.document.hunks.size(), 1u);
        ConflictSelection selection(session.document);
        for (const Action& click : c.clicks) selection.apply(click, session.document);
        const auto rendered = selection.resolvedContent(session.document);
        // Content with an open block is not a final choice, so comparing it with the expected
        // bytes would mislead.
        ASSERT_TRUE(rendered.allResolved);

        // The working text seen by the load is handed back with the rendered content, just as the
        // load's session provides it.
        waitForTask(s.loader().save("f", rendered.content, session.workingText, 1));
        EXPECT_EQ(s.fixture.read("f"), c.expected);
        EXPECT_EQ(s.staged("f"), c.expected);
        // The index listing starts with the entry's six-digit mode, so this shows whether the save
        // kept the executable bit.
        EXPECT_EQ(s.index().substr(0, 6), c.executable ? "100755" : "100644");
    }
}

}  // namespace conflict_file_loader_git_tests
