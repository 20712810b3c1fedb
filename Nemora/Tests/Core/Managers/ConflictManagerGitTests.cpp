// The conflict manager against real git in scratch repositories.
#include "Core/Managers/ConflictManager.h"

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/TaskWait.h"
#include <kelvane/WorkingTree/WorkingTreePath.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace conflict_manager_git_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitError;
using kelvane::testing::GitFixture;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

// A repository of its own for each case, with the manager under test on top. The order of the
// members matters: the repository object is built from the fixture's path and the manager from the
// repository, and they are destroyed in reverse, so the fixture goes last.
struct Scratch {
    GitFixture fixture;
    std::shared_ptr<kelvane::GitRepository> repo =
        std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
    ConflictManager conflicts{repo};

    // Git ends its answer with a newline, which would spoil comparisons with other hashes. It
    // takes any revision git knows, including index stages: ":3:f" is their side of "f" and ":0:f"
    // its resolved entry.
    std::string revParse(const std::string& what) const {
        std::string out = fixture.gitOK({"rev-parse", what});
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The index entry of a path: "<mode> <blob> <stage>\t<path>\n" per stage.
    std::string indexEntry(const std::string& path) const { return fixture.gitOK({"ls-files", "-s", "--", path}); }
};

// "f" changed on both sides: base, then `theirs` on feature, `ours` on main.
void divergeOnF(Scratch& s) {
    // Both sides replace the same single line, so git cannot combine them. The helper ends on
    // main, which makes "ours" the current content.
    s.fixture.commitFile("f", "base\n", "base");
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("f", "theirs\n", "theirs");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.commitFile("f", "ours\n", "ours");
}

// With `path` changed on feature: deletes it on main and merges feature,
// which stops on a modify/delete conflict. False when the merge went through.
bool deleteOnMainAndMerge(Scratch& s, const std::string& path) {
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.gitOK({"rm", "-q", path});
    s.fixture.gitOK({"commit", "-q", "-m", "delete"});
    // Run through git() rather than gitOK(), because a conflict makes git merge exit with a
    // non-zero code and that is the wanted outcome here.
    return s.fixture.git({"merge", "feature"}).exitCode != 0;
}

// Stops `operation` on a conflict in "f"; returns HEAD before it started.
std::string stopOn(Scratch& s, ConflictOperation operation) {
    std::vector<std::string> command;
    switch (operation) {
        case ConflictOperation::merge:
            divergeOnF(s);
            command = {"merge", "feature"};
            break;
        case ConflictOperation::cherryPick:
            divergeOnF(s);
            command = {"cherry-pick", "feature"};
            break;
        // Undoing "second" means going from "second" back to "base", but the file already says
        // "third", so the reverse change does not apply and git stops.
        case ConflictOperation::revert: {
            s.fixture.commitFile("f", "base\n", "base");
            const std::string change = s.fixture.commitFile("f", "second\n", "second");
            s.fixture.commitFile("f", "third\n", "third");
            command = {"revert", "--no-edit", change};
            break;
        }
        case ConflictOperation::rebase:
            divergeOnF(s);
            // A rebase replays the branch that is checked out, so feature must be current for its
            // one commit to be put on top of main.
            s.fixture.gitOK({"checkout", "-q", "feature"});
            command = {"rebase", "main"};
            break;
    }
    // Read after the checkouts and before the command, so for a rebase it is the tip of feature
    // and for the others the tip of the current branch.
    const std::string before = s.fixture.head();
    EXPECT_NE(s.fixture.git(command).exitCode, 0) << command[0] << " was to stop on a conflict";
    return before;
}

const std::vector<std::pair<std::string, ConflictOperation>> allOperations = {
    {"merge", ConflictOperation::merge},
    {"cherry-pick", ConflictOperation::cherryPick},
    {"revert", ConflictOperation::revert},
    {"rebase", ConflictOperation::rebase},
};

}  // namespace

// Each operation is stopped, read by the manager and aborted. The end state is checked in the
// manager, in the repository object and with git itself, so a manager that merely forgot the
// operation would not pass.
TEST(ConflictManagerGitTest, StoppedOperationsAreReadAndAborted) {
    for (const auto& [label, operation] : allOperations) {
        SCOPED_TRACE(label);
        Scratch s;
        const std::string before = stopOn(s, operation);
        waitForTask(s.conflicts.refreshConflictState());
        EXPECT_EQ(s.conflicts.currentOperation(), operation);
        // During a rebase HEAD is detached, so the branch being moved and its new base have to be
        // reported separately. The other operations have neither.
        if (operation == ConflictOperation::rebase) {
            EXPECT_EQ(s.conflicts.rebaseHeadName(), "feature");
            EXPECT_EQ(s.conflicts.rebaseOnto(), s.revParse("main"));
        } else {
            EXPECT_EQ(s.conflicts.rebaseHeadName(), std::nullopt);
            EXPECT_EQ(s.conflicts.rebaseOnto(), std::nullopt);
        }
        if (operation == ConflictOperation::merge) {
            EXPECT_EQ(s.conflicts.theirsBranchName(), "feature");
        }
        EXPECT_TRUE(waitForTask(s.conflicts.theirsCommitHash()).has_value());

        waitForTask(s.conflicts.abortOperation());
        EXPECT_EQ(s.conflicts.currentOperation(), std::nullopt);
        EXPECT_EQ(s.repo->conflictOperation(), std::nullopt);
        // Aborting a rebase also has to return to feature's old tip, which is what stopOn() gave
        // back for it.
        EXPECT_EQ(s.fixture.head(), before);
        // Empty output means that no conflict entry, changed file or untracked leftover remains.
        EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), "");
    }
}

// Every operation here has one conflicted file and one commit to make, so a single save and a
// single continue must finish it.
TEST(ConflictManagerGitTest, ResolvedOperationsContinueToTheirEnd) {
    for (const auto& [label, operation] : allOperations) {
        SCOPED_TRACE(label);
        Scratch s;
        const std::string before = stopOn(s, operation);
        waitForTask(s.conflicts.refreshConflictState());
        // The save also stages the file; git refuses to continue while the index still holds
        // conflict stages.
        waitForTask(s.conflicts.saveResolution("f", "resolved\n", std::nullopt));
        waitForTask(s.conflicts.continueOperation());
        EXPECT_EQ(s.conflicts.currentOperation(), std::nullopt);
        EXPECT_EQ(s.repo->conflictOperation(), std::nullopt);
        EXPECT_EQ(s.fixture.read("f"), "resolved\n");
        // The commit is checked as well as the working file, since a correct file on disk does not
        // prove that it was committed.
        EXPECT_EQ(s.fixture.gitOK({"show", "HEAD:f"}), "resolved\n");
        // A rebase writes feature's commit anew on top of main, so its parent is main and not the
        // old tip in `before`. The other three add a commit to the current branch; for the merge,
        // HEAD^ is the first parent, which is that branch's old tip.
        if (operation == ConflictOperation::rebase) {
            EXPECT_EQ(s.revParse("HEAD^"), s.revParse("main"));
        } else {
            EXPECT_EQ(s.revParse("HEAD^"), before);
        }
    }
}

// Skipping drops the commit being applied. Each sequence has only one, so the operation ends with
// it, while a merge has no such step and must be refused with skipUnsupported.
TEST(ConflictManagerGitTest, SkipEndsEveryOperationButAMerge) {
    for (const auto& [label, operation] : allOperations) {
        SCOPED_TRACE(label);
        Scratch s;
        stopOn(s, operation);
        waitForTask(s.conflicts.refreshConflictState());
        if (operation == ConflictOperation::merge) {
            try {
                waitForTask(s.conflicts.skipOperation());
                // Reached only if the skip returns normally; without this line a missing exception
                // would pass unnoticed.
                ADD_FAILURE() << "a merge cannot skip";
            } catch (const GitError& error) {
                EXPECT_EQ(error.kind(), GitError::Case::skipUnsupported);
            }
            // The refused skip must leave the merge open, so that it can still be resolved or
            // aborted.
            EXPECT_EQ(s.conflicts.currentOperation(), ConflictOperation::merge);
            continue;
        }
        waitForTask(s.conflicts.skipOperation());
        EXPECT_EQ(s.conflicts.currentOperation(), std::nullopt);
        EXPECT_EQ(s.repo->conflictOperation(), std::nullopt);
    }
}

// A forced abort is meant for merges alone: there it restores the old commit and files and clears
// the manager's state. In any other operation it must change nothing.
TEST(ConflictManagerGitTest, ForceAbortResetsAMergeHardAndLeavesOtherOperations) {
    {
        Scratch s;
        const std::string before = stopOn(s, ConflictOperation::merge);
        waitForTask(s.conflicts.refreshConflictState());
        // Set to true first, so that the check for false below proves the abort cleared it rather
        // than finding a default.
        s.conflicts.setCanContinue(true);
        waitForTask(s.conflicts.forceAbortMerge());
        EXPECT_EQ(s.fixture.head(), before);
        EXPECT_EQ(s.fixture.read("f"), "ours\n");
        EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain"}), "");
        EXPECT_EQ(s.conflicts.currentOperation(), std::nullopt);
        EXPECT_EQ(s.conflicts.theirsBranchName(), std::nullopt);
        EXPECT_FALSE(s.conflicts.canContinueOperation());
    }
    for (ConflictOperation operation : {ConflictOperation::cherryPick, ConflictOperation::rebase}) {
        Scratch s;
        stopOn(s, operation);
        waitForTask(s.conflicts.refreshConflictState());
        // Read again instead of using stopOn()'s result: a stopped rebase has already moved HEAD
        // to main, away from feature's old tip.
        const std::string head = s.fixture.head();
        waitForTask(s.conflicts.forceAbortMerge());
        EXPECT_EQ(s.conflicts.currentOperation(), operation);
        EXPECT_EQ(s.repo->conflictOperation(), operation);
        EXPECT_EQ(s.fixture.head(), head);
    }
}

// The versions come in the order of git's stages: 1 base, 2 ours, 3 theirs. A deleted side has no
// stage and must come back as nullopt, not as an empty text.
TEST(ConflictManagerGitTest, StagesAreReadAndClassified) {
    Scratch s;
    stopOn(s, ConflictOperation::merge);
    EXPECT_EQ(waitForTask(s.conflicts.getConflictVersions("f")), (ConflictVersions{"base\n", "ours\n", "theirs\n"}));
    EXPECT_EQ(waitForTask(s.conflicts.conflictKind("f")), ConflictKind::content);

    // A side that is missing stays missing whatever the name: git must not
    // read a name that looks like a pattern as one and answer with nothing.
    for (const std::string path : {"f", "*.txt", "d/[ab]"}) {
        SCOPED_TRACE(path);
        Scratch d;
        d.fixture.write(path, "base\n");
        // The neighbours "a.txt" and "d/a" match "*.txt" and "d/[ab]" when those are read as
        // patterns. They have no conflict stages, so a lookup by pattern could pick up the wrong
        // entry.
        d.fixture.write("a.txt", "a\n");
        d.fixture.write("d/a", "a\n");
        d.fixture.gitOK({"add", "-A"});
        d.fixture.gitOK({"commit", "-q", "-m", "base"});
        d.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        d.fixture.write(path, "theirs\n");
        d.fixture.gitOK({"commit", "-q", "-am", "theirs"});
        d.fixture.gitOK({"checkout", "-q", "main"});
        // Without the literal option, removing "*.txt" would delete "a.txt" too, and the conflict
        // would no longer be about this one path.
        d.fixture.gitOK({"--literal-pathspecs", "rm", "-q", "--", path});
        d.fixture.gitOK({"commit", "-q", "-m", "delete"});
        ASSERT_NE(d.fixture.git({"merge", "feature"}).exitCode, 0);
        EXPECT_EQ(waitForTask(d.conflicts.getConflictVersions(path)),
                  (ConflictVersions{"base\n", std::nullopt, "theirs\n"}));
        // "Us" is the branch that was current when the merge began, here main, where the file was
        // deleted.
        EXPECT_EQ(waitForTask(d.conflicts.conflictKind(path)), ConflictKind::deletedByUs);
    }
}

// Each choice must put exactly the chosen side in the index, mode included, or remove the file,
// and leave the merge itself open. Comparing blob ids shows that the content was not changed on
// the way through.
TEST(ConflictManagerGitTest, ModifyDeleteResolutionsStageTheChosenBlobExactly) {
    // The length is given because the text contains a zero byte: four letters, three raw bytes and
    // the newline make 8. Built from the pointer alone, the string would end before the zero byte,
    // at 6.
    const std::string base("base\xff\xfe\x00\n", 8);
    const std::string theirs("theirs\x80\x00\x01 latin-1 \xe9\n", 18);
    struct Case {
        std::string label;
        DeleteConflictChoice choice;
        std::string stage;  // whose blob must be staged; empty: the file is removed
        std::string mode;   // the chosen side's, whatever the working file's
    };
    for (const Case& c : {Case{"keep the file", DeleteConflictChoice::keepModified, ":3:f.bin", "100755"},
                          Case{"keep the base", DeleteConflictChoice::keepBase, ":1:f.bin", "100644"},
                          Case{"delete", DeleteConflictChoice::deleteFile, "", ""}}) {
        SCOPED_TRACE(c.label);
        Scratch s;
        s.fixture.commitFile("f.bin", base, "base");
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        s.fixture.write("f.bin", theirs);
        // Only their side becomes executable, so the staged mode shows which side it came from:
        // 100755 for theirs, 100644 for the base.
        fs::permissions(s.fixture.repo() / "f.bin", fs::perms::owner_exec, fs::perm_options::add);
        s.fixture.gitOK({"commit", "-q", "-am", "theirs"});
        ASSERT_TRUE(deleteOnMainAndMerge(s, "f.bin"));
        // Must be read before resolving, because staging the result replaces stages 1 and 3 with a
        // single stage 0 entry.
        const std::string expectedBlob = c.stage.empty() ? "" : s.revParse(c.stage);

        waitForTask(s.conflicts.resolveDeleteConflict("f.bin", c.choice));
        if (c.stage.empty()) {
            // No entry at any stage: the path is neither staged nor still in conflict.
            EXPECT_EQ(s.indexEntry("f.bin"), "");
            EXPECT_FALSE(s.fixture.exists("f.bin"));
        } else {
            EXPECT_EQ(s.revParse(":0:f.bin"), expectedBlob);
            // An index entry starts with the six digits of the mode.
            EXPECT_EQ(s.indexEntry("f.bin").substr(0, 6), c.mode);
        }
        // Settling the last conflict does not conclude the merge; that takes a separate continue.
        // The state is expected here without a call to refreshConflictState().
        EXPECT_EQ(s.conflicts.currentOperation(), ConflictOperation::merge);
    }
}

// The working file is gone (the user removed it) when a side is kept: the
// side comes back as git stored it, an executable one executable and a link
// as a link, not a file holding the link's target.
TEST(ConflictManagerGitTest, AKeptSideWhoseFileIsGoneComesBackWithItsMode) {
    enum class Kind { regular, executable, link };
    // Base and theirs say how "f" is stored on each side, and keepBase which of the two is kept.
    // In the row "linked base" the base is a link and theirs a plain file, so keeping the base
    // must give a link with mode 120000.
    struct Case {
        std::string label;
        Kind base, theirs;
        bool keepBase;
        std::string expectedMode;
        bool fileModeOff = false;  // where staging would keep the base's mode
    };
    const std::vector<Case> cases = {
        {"executable side", Kind::regular, Kind::executable, false, "100755"},
        {"executable side, file modes ignored", Kind::regular, Kind::executable, false, "100755", true},
        {"side no longer executable, file modes ignored", Kind::executable, Kind::regular, false, "100644", true},
        {"linked side", Kind::regular, Kind::link, false, "120000"},
        {"linked base", Kind::link, Kind::regular, true, "120000"},
        {"executable base", Kind::executable, Kind::regular, true, "100755"},
        {"side no longer executable", Kind::executable, Kind::regular, false, "100644"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        // Writes "f" in the wanted form and stages it. For a link, `content` is the target's name,
        // which is also what git stores as the link's blob.
        const auto put = [&](Kind kind, const std::string& content) {
            const fs::path file = s.fixture.repo() / "f";
            // The old entry goes first: writing to an existing link would change its target, and a
            // file written over would keep its executable bit.
            fs::remove(file);
            if (kind == Kind::link) {
                fs::create_symlink(content, file);
            } else {
                s.fixture.write("f", content);
                if (kind == Kind::executable) fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
            }
            s.fixture.gitOK({"add", "--", "f"});
        };
        // The targets exist and hold other text than their own names, so a link that was followed
        // and copied gives "t\n" where "their-target" is expected.
        s.fixture.write("base-target", "b\n");
        s.fixture.write("their-target", "t\n");
        put(c.base, "base-target");
        s.fixture.gitOK({"commit", "-q", "-m", "base"});
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        put(c.theirs, "their-target");
        s.fixture.gitOK({"commit", "-q", "-m", "theirs"});
        ASSERT_TRUE(deleteOnMainAndMerge(s, "f"));
        // Switched off only after both sides are committed, as put() needs git to notice the
        // executable bit while it builds them.
        if (c.fileModeOff) s.fixture.gitOK({"config", "core.fileMode", "false"});
        // The merge leaves the modified side in the work tree; deleting it forces the manager to
        // restore the file from what git stored.
        fs::remove(s.fixture.repo() / "f");
        const std::string stage = c.keepBase ? ":1:f" : ":3:f";
        // Blob and content are taken from the conflict stage now, since the stage is gone once the
        // conflict is resolved.
        const std::string blob = s.revParse(stage);
        const std::string content = s.fixture.gitOK({"cat-file", "blob", stage});

        waitForTask(s.conflicts.resolveDeleteConflict("f", c.keepBase ? DeleteConflictChoice::keepBase : DeleteConflictChoice::keepModified));
        // The whole entry is compared: mode, blob, stage 0 and path. For an executable side it
        // reads "100755", the blob's id, "0", a tab and "f".
        EXPECT_EQ(s.indexEntry("f"), c.expectedMode + " " + blob + " 0\tf\n");
        const fs::path file = s.fixture.repo() / "f";
        std::string onDisk;
        // The link is tested for first, because status() and a normal read follow it and would
        // describe the target instead.
        if (fs::is_symlink(file)) {
            onDisk = "120000 " + fs::read_symlink(file).string();
        } else {
            // The bit is read from the disk itself: with core.fileMode off, git status does not
            // report a wrong one.
            const bool executable = (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
            onDisk = (executable ? "100755 " : "100644 ") + s.fixture.read("f");
        }
        EXPECT_EQ(onDisk, c.expectedMode + " " + content);
        // Main deleted the file, so against HEAD the kept side counts as added. The blank second
        // column says that the working file agrees with the index.
        EXPECT_EQ(s.fixture.gitOK({"status", "--porcelain", "--", "f"}), "A  f\n");  // nothing left unstaged
    }
}

// Where the repository's settings make the working file differ from what is
// stored, a kept side is written as a checkout would write it, so staging it
// gives back the side's blob.
TEST(ConflictManagerGitTest, AKeptSideIsWrittenThroughTheRepositorysConversions) {
    // One conversion per row, set up by an attributes line and, for the filter, by "key=value"
    // settings.
    struct Case {
        std::string label;
        std::string attributes;
        std::vector<std::string> config;
        bool wide = false;  // the working file is UTF-16
    };
    const std::vector<Case> cases = {
        {"encoding", "f working-tree-encoding=UTF-16 text\n", {}, true},
        {"line endings", "f eol=crlf\n", {}},
        {"filter", "f filter=upper\n", {"filter.upper.clean=tr a-z A-Z", "filter.upper.smudge=tr A-Z a-z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        for (const std::string& setting : c.config) {
            // Split at the first equals sign: "filter.upper.clean=tr a-z A-Z" gives the key
            // "filter.upper.clean" and the value "tr a-z A-Z".
            const auto equals = setting.find('=');
            s.fixture.gitOK({"config", setting.substr(0, equals), setting.substr(equals + 1)});
        }
        // Attributes in this place apply to the repository without being a tracked file, so they
        // play no part in the commits or the merge.
        s.fixture.write(".git/info/attributes", c.attributes);
        // Writes the text as a user's working file would hold it. In the wide case that is a
        // little-endian byte order mark and then two bytes per character, so "b" becomes 62 00;
        // this works for ASCII only.
        const auto put = [&](const std::string& ascii) {
            std::string bytes = c.wide ? std::string("\xff\xfe") : std::string();
            for (char ch : ascii) bytes += c.wide ? std::string{ch, '\0'} : std::string{ch};
            s.fixture.write("f", bytes);
        };
        put("base\n");
        s.fixture.gitOK({"add", "--", "f"});
        s.fixture.gitOK({"commit", "-q", "-m", "base"});
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        put("theirs\n");
        s.fixture.gitOK({"commit", "-q", "-am", "theirs"});
        ASSERT_TRUE(deleteOnMainAndMerge(s, "f"));
        fs::remove(s.fixture.repo() / "f");
        const std::string blob = s.revParse(":3:f");
        // With --filters, cat-file gives the bytes a checkout would write for this path. For the
        // filter row the blob holds "THEIRS\n" and this gives "theirs\n".
        const std::string checkedOut = s.fixture.gitOK({"cat-file", "--filters", ":3:f"});

        waitForTask(s.conflicts.resolveDeleteConflict("f", DeleteConflictChoice::keepModified));
        // The same blob as their side: the converted file was turned back on staging. Raw blob
        // bytes on disk could still pass here in some rows, which is why the file is compared too.
        EXPECT_EQ(s.indexEntry("f"), "100644 " + blob + " 0\tf\n");
        EXPECT_EQ(s.fixture.read("f"), checkedOut);
    }
}

// The resolution must reach both disk and index byte for byte, with no newline added, and the
// script must stay executable although the text is replaced.
TEST(ConflictManagerGitTest, SavedResolutionIsWrittenAsGivenStagedAndKeepsTheMode) {
    Scratch s;
    s.fixture.commitFile("run.sh", "#!/bin/sh\necho base\n", "base");
    fs::permissions(s.fixture.repo() / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    // Committed before the branches part, so base, ours and theirs all have mode 100755 and the
    // conflict is about content alone.
    s.fixture.gitOK({"commit", "-q", "-am", "executable"});
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile("run.sh", "#!/bin/sh\necho theirs\n", "theirs");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.commitFile("run.sh", "#!/bin/sh\necho ours\n", "ours");
    ASSERT_NE(s.fixture.git({"merge", "feature"}).exitCode, 0);

    const std::string resolution = "#!/bin/sh\necho r\xc3\xa9solu";  // no line ending at the end
    waitForTask(s.conflicts.saveResolution("run.sh", resolution, std::nullopt));
    EXPECT_EQ(s.fixture.read("run.sh"), resolution);
    // Stage 0 exists only once the path is resolved, so this also shows that the conflict entries
    // are gone.
    EXPECT_EQ(s.fixture.gitOK({"show", ":0:run.sh"}), resolution);
    EXPECT_EQ(s.indexEntry("run.sh").substr(0, 6), "100755");
    // Nothing refreshed the state by hand since the merge began, so the open merge and its branch
    // name must be known after the save alone.
    EXPECT_EQ(s.conflicts.currentOperation(), ConflictOperation::merge);
    EXPECT_EQ(s.conflicts.theirsBranchName(), "feature");
}

TEST(ConflictManagerGitTest, AResolutionIsSavedUnderTheLongestNameAFolderAllows) {
    Scratch s;
    // 255 is the usual limit for a single file name. A save that goes through a temporary file
    // named after this one plus a suffix would fail here.
    const std::string name(255, 'n');
    s.fixture.commitFile(name, "base\n", "base");
    s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
    s.fixture.commitFile(name, "theirs\n", "theirs");
    s.fixture.gitOK({"checkout", "-q", "main"});
    s.fixture.commitFile(name, "ours\n", "ours");
    ASSERT_NE(s.fixture.git({"merge", "feature"}).exitCode, 0);

    // Passes the file's present text, conflict markers included, as the last argument, where the
    // other saves pass nullopt.
    waitForTask(s.conflicts.saveResolution(name, "resolved\n", s.fixture.read(name)));
    EXPECT_EQ(s.fixture.read(name), "resolved\n");
    // Computes the id the resolved text must have without storing anything; the newline after the
    // id is cut off in the comparison below.
    const std::string blob = s.fixture.gitOK({"hash-object", "--stdin"}, "resolved\n");
    EXPECT_EQ(s.indexEntry(name), "100644 " + blob.substr(0, blob.size() - 1) + " 0\t" + name + "\n");
}

// A folder on the way to the conflicted file that became a link (a checkout,
// a script, the user) must not carry a save, a kept side or a removal outside
// the work tree: each is refused and nothing there changes.
TEST(ConflictManagerGitTest, SavesThroughALinkedFolderAreRefusedAndWriteNothing) {
    // Each way of writing is kept as a function and run later on that row's own manager, so all
    // four face the same setup.
    struct Case {
        std::string label;
        std::function<QCoro::Task<void>(ConflictManager&)> save;
    };
    const std::vector<Case> cases = {
        {"save", [](ConflictManager& m) { return m.saveResolution("d/f", "resolved\n", std::nullopt); }},
        {"keep the file", [](ConflictManager& m) { return m.resolveDeleteConflict("d/f", DeleteConflictChoice::keepModified); }},
        {"keep the base", [](ConflictManager& m) { return m.resolveDeleteConflict("d/f", DeleteConflictChoice::keepBase); }},
        {"delete", [](ConflictManager& m) { return m.resolveDeleteConflict("d/f", DeleteConflictChoice::deleteFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        s.fixture.commitFile("d/f", "base\n", "base");
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        s.fixture.commitFile("d/f", "theirs\n", "theirs");
        ASSERT_TRUE(deleteOnMainAndMerge(s, "d/f"));
        // Taken before the attempt, so that the index can be compared as a whole afterwards.
        const std::string stages = s.indexEntry("d/f");

        const fs::path outside = s.fixture.root() / "outside";
        fs::create_directories(outside);
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the save runs.
        std::ofstream(outside / "f", std::ios::binary) << "the user's own file\n";
        // The real folder has to go before a link can take its name. From then on the path "d/f"
        // leads to the outside file.
        fs::remove_all(s.fixture.repo() / "d");
        fs::create_symlink(outside, s.fixture.repo() / "d");

        EXPECT_THROW(waitForTask(c.save(s.conflicts)), kelvane::LinkedPathError);
        std::ifstream kept(outside / "f", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file\n");
        // Exactly one entry: a temporary file left next to the user's own would be counted as
        // well.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        EXPECT_EQ(s.indexEntry("d/f"), stages);  // still in conflict
    }
}

// The modify/delete question was asked, then the file was settled in a
// terminal (kept with its edits and staged): whatever is answered, that
// resolution stands, as there is no conflict left to resolve.
TEST(ConflictManagerGitTest, ADeleteConflictSettledMeanwhileIsLeftAsTheUserSettledIt) {
    struct Case {
        std::string label;
        DeleteConflictChoice choice;
    };
    const std::vector<Case> cases = {
        {"keep the file", DeleteConflictChoice::keepModified},
        {"keep the base", DeleteConflictChoice::keepBase},
        {"delete", DeleteConflictChoice::deleteFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch s;
        s.fixture.commitFile("f", "base\n", "base");
        s.fixture.gitOK({"checkout", "-q", "-b", "feature"});
        s.fixture.commitFile("f", "theirs\n", "theirs");
        ASSERT_TRUE(deleteOnMainAndMerge(s, "f"));
        // Makes sure the conflict really existed first; otherwise the refusal below would prove
        // nothing about one settled in between.
        ASSERT_EQ(waitForTask(s.conflicts.conflictKind("f")), ConflictKind::deletedByUs);

        s.fixture.write("f", "theirs, fixed by hand\n");
        // Adding the file replaces its conflict stages with one stage 0 entry, which is how git
        // records a conflict as resolved.
        s.fixture.gitOK({"add", "--", "f"});
        const std::string index = s.indexEntry("f");

        // All three answers must fail, even the one that would keep the file, since it would put
        // the stored side in place of the edits made by hand.
        EXPECT_THROW(waitForTask(s.conflicts.resolveDeleteConflict("f", c.choice)), GitError);
        EXPECT_EQ(s.fixture.read("f"), "theirs, fixed by hand\n");
        // The index must be as the user left it too: a removal or a restaged side would change
        // this entry even if the working file survived.
        EXPECT_EQ(s.indexEntry("f"), index);
    }
}

}  // namespace conflict_manager_git_tests
