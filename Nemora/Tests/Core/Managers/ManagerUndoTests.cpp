// The three managers' undo and redo entries against real git in scratch
// repositories: every entry leaves branches, tags, HEAD and files as they were,
// never loses uncommitted work, and refuses once HEAD has moved on.
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CarryError.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/UndoError.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace manager_undo_tests {

using namespace nemora;
using nemora::testing::waitForTask;

namespace {

alignas(std::max_align_t) unsigned char contextStorage[64];
RepositoryContext& unusedContext() {
    // The managers' entries never read the context.
    return *reinterpret_cast<RepositoryContext*>(contextStorage);
}

// A scratch repository with git isolated from the user's configuration.
class Scratch {
public:
    // The variables are set for the whole process and passed on to the programs it starts, so the
    // Scratch built last decides which configuration git sees. The configuration has to be written
    // before git init, which takes the name of the first branch from it.
    Scratch() {
        // The home folder lies beside the repository and not inside it, so its files never appear
        // as untracked ones.
        const QString home = folder_.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QDir().mkpath(path());
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("GIT_CONFIG_GLOBAL", (home + "/.gitconfig").toUtf8());
        qputenv("LC_ALL", "C");
        // Fixed dates: a tag or commit made again is the same object.
        qputenv("GIT_COMMITTER_DATE", "1600000000 +0000");
        qputenv("GIT_AUTHOR_DATE", "1600000000 +0000");
        QFile config(home + "/.gitconfig");
        config.open(QIODevice::WriteOnly);
        // Commits and annotated tags need an identity, and signing is turned off so that no key is
        // asked for. The makeBase and SwitchScene setups rely on the first branch being called
        // main.
        config.write("[user]\n\tname = Test User\n\temail = test@example.com\n[init]\n\tdefaultBranch = main\n"
                     "[commit]\n\tgpgsign = false\n[tag]\n\tgpgsign = false\n[advice]\n\tdetachedHead = false\n");
        config.close();
        git({"init", "-q"});
    }

    QString path() const { return folder_.filePath(QStringLiteral("repo")); }

    // Runs git in the repository and waits without a time limit. A non-zero exit is reported as a
    // test failure with git's own message, and the output is returned all the same, so a command
    // that is expected to fail cannot go through here.
    std::string git(const std::vector<std::string>& arguments) const {
        QStringList list;
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        QProcess process;
        process.setWorkingDirectory(path());
        process.start(QStringLiteral("git"), list);
        process.waitForFinished(-1);
        const QByteArray out = process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), 0) << list.join(' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return out.toStdString();
    }

    // Strips the line ends, so a hash or a ref name can be compared or passed on as an argument.
    std::string line(const std::vector<std::string>& arguments) const {
        std::string out = git(arguments);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Replaces the whole file and writes the bytes untranslated. Folders are not created, so the
    // parent has to exist already.
    void write(const QString& file, const QByteArray& content) const {
        QFile out(path() + "/" + file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(content);
    }

    // An executable hook of the repository's own.
    void hook(const QString& name, const QByteArray& script) const {
        write(".git/hooks/" + name, script);
        // Git passes over a hook that is not executable, so without the execute bit the test would
        // run as if there were no hook.
        QFile::setPermissions(path() + "/.git/hooks/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A missing file gives empty bytes, the same as an empty file; where the difference matters,
    // existence needs a check of its own.
    QByteArray read(const QString& file) const {
        QFile in(path() + "/" + file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }

    // Adds just the named file but commits the whole index, so whatever was staged before goes in
    // too. Content equal to what is committed leaves git nothing to commit, which git() reports as
    // a failure.
    std::string commit(const QString& file, const QByteArray& content, const QString& message) const {
        write(file, content);
        git({"add", "--", file.toStdString()});
        git({"commit", "-q", "-m", message.toStdString()});
        return line({"rev-parse", "HEAD"});
    }

    // Everything an undo must put back: refs (tag objects included), where HEAD
    // points, the index and every file's bytes.
    std::string snapshot() const {
        // Only branches and tags are listed. Remote branches and the stash are left out, so tests
        // that care about stashes ask for the stash list separately.
        std::string state = git({"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads", "refs/tags"});
        state += "HEAD " + line({"rev-parse", "--symbolic-full-name", "HEAD"}) + " " + line({"rev-parse", "HEAD"}) + "\n";
        state += git({"status", "--porcelain=v1", "-uall"});
        state += git({"ls-files", "--stage"});
        // Tracked and untracked files without the ignored ones. A tracked file that is gone from
        // disk is still listed and reads as empty; the status text above tells the two apart.
        const QString files = QString::fromStdString(git({"ls-files", "-co", "--exclude-standard"}));
        for (const QString& file : files.split('\n', Qt::SkipEmptyParts)) {
            state += file.toStdString() + ": " + read(file).toStdString() + "\n";
        }
        return state;
    }

private:
    QTemporaryDir folder_;
};

// The managers of one open repository, refreshed the way the repository model
// refreshes them after each change.
struct Model {
    explicit Model(const Scratch& scratch)
        : engine(std::make_shared<kelvane::GitRepository>(scratch.path().toStdString(),
                                                          std::make_shared<kelvane::ObjectCache>())),
          branches(engine, &history), refs(engine, &history), commits(engine, &history, &branches),
          stashes(engine, &history), tree(engine, scratch.path().toStdString(), nullptr, &history) {}

    // The refs come first because the branch list is built from them. Calling updateBranches
    // before loadRefs would hand the managers the branches of the previous load.
    void refresh() {
        waitForTask(refs.loadRefs());
        waitForTask(branches.loadHEAD());
        branches.updateBranches(refs.refsByCommit());
        waitForTask(commits.loadCommits(1000, {}));
        waitForTask(stashes.loadStashes());
        waitForTask(tree.loadWorkingTree());
    }

    // Refreshes first, as the window would have after the last change, so the undo runs from
    // managers that know the current state. An UndoError goes on to the caller.
    void undo() {
        refresh();
        waitForTask(history.undo(unusedContext()));
    }

    void redo() {
        refresh();
        waitForTask(history.redo(unusedContext()));
    }

    // The order of these members matters. The managers are built with pointers to the history, and
    // the commit manager with one to the branch manager, so those two come first and are destroyed
    // after their users.
    std::shared_ptr<kelvane::GitRepository> engine;
    GitActionHistory history;
    BranchManager branches;
    RefManager refs;
    CommitManager commits;
    StashManager stashes;
    WorkingTreeManager tree;
};

// main: one, two (f); feature from one: g; a lightweight and an annotated tag.
struct Base {
    std::string one, two, feature;
};

// main and feature part at "one" and touch different files, f and g. Merging, picking or rebasing
// one onto the other therefore makes real new commits and never conflicts. HEAD ends on main, and
// both tags point at "one".
Base makeBase(const Scratch& scratch) {
    Base base;
    base.one = scratch.commit("f", "one\n", "one");
    scratch.git({"checkout", "-q", "-b", "feature"});
    base.feature = scratch.commit("g", "feature\n", "feature");
    scratch.git({"checkout", "-q", "main"});
    base.two = scratch.commit("f", "two\n", "two");
    scratch.git({"tag", "light", base.one});
    scratch.git({"tag", "-a", "-m", "Release notes\n\nSecond paragraph.", "annotated", base.one});
    return base;
}

using Action = std::function<QCoro::Task<void>(Model&, const Base&)>;

// An empty setup means that the base repository is used as it is. Where redoable is false the test
// stops after the undo and claims nothing about a redo.
struct UndoCase {
    const char* label;
    std::function<void(const Scratch&, const Base&)> setup;
    Action action;
    bool redoable;
};

}  // namespace

TEST(ManagerUndoTest, EveryEntryIsUndoneAndRedoneExactly) {
    using kelvane::ResetMode;
    const std::vector<UndoCase> cases{
        {"checkout", {}, [](Model& m, const Base&) { return m.branches.checkoutBranch("feature", false); }, true},
        {"checkout carrying untracked files", [](const Scratch& s, const Base&) { s.write("notes", "keep\n"); },
         [](Model& m, const Base&) { return m.branches.checkoutBranch("feature", false); }, true},
        {"checkout of a commit", {}, [](Model& m, const Base& b) { return m.branches.checkoutBranch(b.one, false); },
         true},
        {"create branch", {}, [](Model& m, const Base&) { return m.branches.checkoutBranch("topic", true); }, false},
        {"delete branch", {}, [](Model& m, const Base&) { return m.branches.deleteBranch("feature"); }, true},
        {"merge", {}, [](Model& m, const Base&) { return m.branches.merge("feature"); }, false},
        {"merge into another branch", {},
         [](Model& m, const Base&) { return m.branches.merge("main", "feature"); }, false},
        {"rebase of another branch", {},
         [](Model& m, const Base&) { return m.branches.rebase(std::string("feature"), "main"); }, false},
        {"rebase of the current branch", [](const Scratch& s, const Base&) { s.git({"checkout", "-q", "feature"}); },
         [](Model& m, const Base&) { return m.branches.rebase(std::nullopt, "main"); }, false},
        {"soft reset", {}, [](Model& m, const Base& b) { return m.branches.reset(b.one, ResetMode::soft); }, false},
        {"mixed reset", {}, [](Model& m, const Base& b) { return m.branches.reset(b.one, ResetMode::mixed); }, false},
        {"hard reset", {}, [](Model& m, const Base& b) { return m.branches.reset(b.one, ResetMode::hard); }, false},
        {"create lightweight tag", {},
         [](Model& m, const Base& b) { return m.refs.createTag("v2", b.two, std::nullopt); }, true},
        {"create annotated tag", {},
         [](Model& m, const Base&) { return m.refs.createTag("v2", "HEAD", std::string("Notes")); }, true},
        {"delete annotated tag", {}, [](Model& m, const Base&) { return m.refs.deleteTag("annotated"); }, true},
        {"delete lightweight tag", {}, [](Model& m, const Base&) { return m.refs.deleteTag("light"); }, true},
        {"move annotated tag", {}, [](Model& m, const Base& b) { return m.refs.moveTag("annotated", b.two); }, true},
        {"commit", [](const Scratch& s, const Base&) {
             // Stages a change, as a commit needs something in the index. The setup runs before
             // the first snapshot, so the undo has to bring this staged state back.
             s.write("f", "staged\n");
             s.git({"add", "f"});
         },
         [](Model& m, const Base&) { return m.commits.commit("Staged work"); }, true},
        {"cherry-pick", {}, [](Model& m, const Base& b) { return m.commits.cherryPick(b.feature); }, false},
        {"revert", {}, [](Model& m, const Base& b) { return m.commits.revertCommit(b.two); }, false},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        // An empty std::function tests as false; calling it would throw.
        if (c.setup) c.setup(scratch, base);
        Model model(scratch);
        model.refresh();
        const std::string before = scratch.snapshot();

        waitForTask(c.action(model, base));
        const std::string after = scratch.snapshot();
        // Without this, an action that did nothing would pass the comparison after the undo.
        EXPECT_NE(after, before);
        ASSERT_TRUE(model.history.canUndo());

        model.undo();
        EXPECT_EQ(scratch.snapshot(), before);
        // One undo leaves the history empty, so the action recorded exactly one entry, even where
        // it takes several git steps.
        EXPECT_FALSE(model.history.canUndo());
        EXPECT_EQ(scratch.line({"stash", "list"}), "");
        if (!c.redoable) continue;
        model.redo();
        // Holds for a commit made again as well: with the dates fixed, the same tree, parent and
        // message give the same hash.
        EXPECT_EQ(scratch.snapshot(), after);
        EXPECT_TRUE(model.history.canUndo());
    }
}

TEST(ManagerUndoTest, MergeIsRevertedAndPickedAgainstItsFirstParentAndUndone) {
    // A null fileG means that g must not exist afterwards, which differs from g being empty.
    struct MergeCase {
        const char* label;
        const char* branch;  // checked out before the action
        Action action;
        const char* fileG;   // g afterwards: what the merge brought in from feature, or nothing
        const char* fileF;
    };
    // The merge on main brings g in from feature; its first parent is two.
    const std::vector<MergeCase> cases{
        {"revert", "main", [](Model& m, const Base&) { return m.commits.revertCommit("main"); }, nullptr, "two\n"},
        {"cherry-pick", "atOne", [](Model& m, const Base&) { return m.commits.cherryPick("main"); }, "feature\n",
         "one\n"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        scratch.git({"merge", "-q", "--no-ff", "-m", "Merge feature", "feature"});
        // A branch at "one" has neither g nor the later f, so the pick has something to add and it
        // stays visible that f was left alone.
        scratch.git({"branch", "atOne", base.one});
        scratch.git({"checkout", "-q", c.branch});
        Model model(scratch);
        model.refresh();
        const std::string before = scratch.snapshot();

        // On the length checked next: a commit hash of 40 digits, a space and one parent hash of
        // 40 make 81. A commit that kept both parents would give 122.
        waitForTask(c.action(model, base));
        // One new commit of one parent on the branch, with the first parent's side of the change.
        EXPECT_EQ(scratch.line({"rev-list", "--no-walk", "--parents", "HEAD"}).size(), 81u);
        EXPECT_EQ(scratch.line({"rev-parse", "--abbrev-ref", "HEAD"}), c.branch);
        EXPECT_EQ(QFile::exists(scratch.path() + "/g"), c.fileG != nullptr);
        if (c.fileG) {
            EXPECT_EQ(scratch.read("g"), QByteArray(c.fileG));
        }
        EXPECT_EQ(scratch.read("f"), QByteArray(c.fileF));
        ASSERT_TRUE(model.history.canUndo());

        model.undo();
        EXPECT_EQ(scratch.snapshot(), before);
    }
}

TEST(ManagerUndoTest, RestoredAnnotatedTagIsTheSameObject) {
    Scratch scratch;
    makeBase(scratch);
    Model model(scratch);
    model.refresh();
    // The raw tag object holds its target, tagger, date and message. Equal text shows that the tag
    // came back whole, with both paragraphs of its message.
    const std::string tagObject = scratch.git({"cat-file", "tag", "annotated"});

    waitForTask(model.refs.deleteTag("annotated"));
    model.undo();
    EXPECT_EQ(scratch.git({"cat-file", "tag", "annotated"}), tagObject);
}

TEST(ManagerUndoTest, DeletedTagWhoseObjectWasPrunedComesBackLightweight) {
    Scratch scratch;
    const Base base = makeBase(scratch);
    Model model(scratch);
    model.refresh();

    waitForTask(model.refs.deleteTag("annotated"));
    // The deleted tag's object is no longer referenced, so expiring the reflogs and pruning at
    // once removes it for good. The commit it pointed to stays, as main still reaches it.
    scratch.git({"reflog", "expire", "--expire=now", "--all"});
    scratch.git({"gc", "-q", "--prune=now"});
    model.undo();
    // The type is read through the tag name: "commit" means that the name now points straight at
    // the commit, with no tag object between.
    EXPECT_EQ(scratch.line({"cat-file", "-t", "annotated"}), "commit");
    EXPECT_EQ(scratch.line({"rev-parse", "annotated"}), base.one);
}

TEST(ManagerUndoTest, UndoKeepsUnrelatedLocalChangesByteForByte) {
    // The merge brings in "g"; changes to "f" and an untracked file are unrelated.
    Scratch scratch;
    const Base base = makeBase(scratch);
    Model model(scratch);
    model.refresh();
    waitForTask(model.branches.merge("feature"));
    // Four bytes and the ten of "no newline" make 14. The length is needed because the first byte
    // is zero; the mixed line end and the missing last newline would show a conversion or a
    // rewrite of the file.
    const QByteArray binary("\x00\xff\r\nno newline", 14);
    scratch.write("f", binary);
    scratch.write("untracked.bin", binary);
    scratch.write("staged", "staged\n");
    scratch.git({"add", "staged"});

    model.undo();
    EXPECT_EQ(scratch.line({"rev-parse", "HEAD"}), base.two);
    // git moves the index back with the branch: what was staged stays in the
    // files, unstaged.
    EXPECT_EQ(scratch.git({"status", "--porcelain=v1", "-uall"}), " M f\n?? staged\n?? untracked.bin\n");
    EXPECT_EQ(scratch.read("staged"), "staged\n");
    EXPECT_EQ(scratch.read("f"), binary);
    EXPECT_EQ(scratch.read("untracked.bin"), binary);
}

TEST(ManagerUndoTest, CheckoutWithOnlyUntrackedFilesCarriesThemAcross) {
    Scratch scratch;
    makeBase(scratch);
    scratch.write("notes", "keep me\n");
    Model model(scratch);
    model.refresh();

    waitForTask(model.branches.checkoutBranch("feature", false));
    EXPECT_EQ(scratch.line({"symbolic-ref", "HEAD"}), "refs/heads/feature");
    EXPECT_EQ(scratch.read("notes"), "keep me\n");
    EXPECT_EQ(scratch.git({"status", "--porcelain=v1", "-uall"}), "?? notes\n");
    // An empty list shows that no stash was left behind by the switch.
    EXPECT_EQ(scratch.line({"stash", "list"}), "");
}

TEST(ManagerUndoTest, UndoThatWouldOverwriteLocalChangesRefusesAndChangesNothing) {
    struct Case {
        const char* label;
        Action action;
        QString changedFile;  // a file the undo would have to rewrite
    };
    // The changed file is one that differs between the two sides of the undo. g exists only after
    // the merge or the pick; f is "two" before the hard reset and "one" after it; and feature held
    // the f of "one" until the rebase put it on top of "two".
    const std::vector<Case> cases{
        {"merge", [](Model& m, const Base&) { return m.branches.merge("feature"); }, "g"},
        {"cherry-pick", [](Model& m, const Base& b) { return m.commits.cherryPick(b.feature); }, "g"},
        {"hard reset", [](Model& m, const Base& b) { return m.branches.reset(b.one, kelvane::ResetMode::hard); }, "f"},
        {"rebase", [](Model& m, const Base&) { return m.branches.rebase(std::string("feature"), "main"); }, "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        Model model(scratch);
        model.refresh();
        waitForTask(c.action(model, base));
        scratch.write(c.changedFile, "precious local work\n");
        // Taken after the local edit, so equality afterwards shows that both the action's result
        // and the edit survived the refused undo.
        const std::string before = scratch.snapshot();

        try {
            model.undo();
            ADD_FAILURE() << "the undo ran";
        } catch (const UndoError& error) {
            EXPECT_EQ(error.kind(), UndoError::Case::localChangesInTheWay);
        }
        EXPECT_EQ(scratch.snapshot(), before);
        // The entry is still there, so the undo can be tried again once the local change is out of
        // the way.
        EXPECT_TRUE(model.history.canUndo());
    }
}

TEST(ManagerUndoTest, UndoAfterHeadMovedElsewhereRefusesAndChangesNothing) {
    struct Case {
        const char* label;
        Action action;
        std::function<void(const Scratch&)> outside;  // what the user did in a terminal
        bool needsStagedChange = false;
    };
    // A commit moves the current branch to a new tip, while the checkout below leaves all the
    // branches alone and moves HEAD. The undo has to notice either.
    const auto outsideCommit = [](const Scratch& s) { s.commit("h", "outside\n", "outside"); };
    const auto outsideCheckout = [](const Scratch& s) { s.git({"checkout", "-q", "feature"}); };
    const std::vector<Case> cases{
        {"commit, then a commit outside", [](Model& m, const Base&) { return m.commits.commit("work"); },
         outsideCommit, true},
        {"merge, then a checkout outside", [](Model& m, const Base&) { return m.branches.merge("feature"); },
         outsideCheckout},
        {"cherry-pick, then a commit outside",
         [](Model& m, const Base& b) { return m.commits.cherryPick(b.feature); }, outsideCommit},
        {"reset, then a checkout outside",
         [](Model& m, const Base& b) { return m.branches.reset(b.one, kelvane::ResetMode::soft); }, outsideCheckout},
        {"merge into, then a commit on the target outside",
         [](Model& m, const Base&) { return m.branches.merge("main", "feature"); },
         [](const Scratch& s) {
             // The outside commit lands on feature, the target of the merge, and the terminal ends
             // on main. The undo still has to refuse, as going back would drop that commit from
             // feature.
             s.git({"checkout", "-q", "feature"});
             s.commit("h", "outside\n", "outside");
             s.git({"checkout", "-q", "main"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        // Staged before the model is built, for the one case whose action is a commit and needs
        // something in the index.
        if (c.needsStagedChange) {
            scratch.write("f", "staged\n");
            scratch.git({"add", "f"});
        }
        Model model(scratch);
        model.refresh();
        waitForTask(c.action(model, base));
        c.outside(scratch);
        const std::string before = scratch.snapshot();

        try {
            model.undo();
            ADD_FAILURE() << "the undo ran";
        } catch (const UndoError& error) {
            EXPECT_EQ(error.kind(), UndoError::Case::headMoved);
        }
        EXPECT_EQ(scratch.snapshot(), before);
        EXPECT_TRUE(model.history.canUndo());
    }
}

TEST(ManagerUndoTest, EmptyCherryPickRecordsNothing) {
    Scratch scratch;
    const Base base = makeBase(scratch);
    scratch.git({"checkout", "-q", "-b", "same", base.one});
    // The content and the parent are those of "two". The message has to differ, because with the
    // fixed dates an equal message would give the very same commit. Picked onto main, this changes
    // nothing.
    const std::string sameChange = scratch.commit("f", "two\n", "the same change as two");
    scratch.git({"checkout", "-q", "main"});
    Model model(scratch);
    model.refresh();

    waitForTask(model.commits.cherryPick(sameChange));
    // HEAD has not moved, and an entry recorded here would offer an undo with nothing to take
    // back.
    EXPECT_EQ(scratch.line({"rev-parse", "HEAD"}), base.two);
    EXPECT_FALSE(model.history.canUndo());
}

TEST(ManagerUndoTest, NothingIsRecordedWithoutAHistoryOrDuringAnUndo) {
    Scratch scratch;
    makeBase(scratch);
    auto engine = std::make_shared<kelvane::GitRepository>(scratch.path().toStdString(),
                                                           std::make_shared<kelvane::ObjectCache>());
    // Without a history the action itself must still work; the tag is compared with HEAD to see
    // that it was really made.
    RefManager refs(engine, nullptr);
    waitForTask(refs.createTag("v2", "HEAD", std::nullopt));
    EXPECT_EQ(scratch.line({"rev-parse", "v2"}), scratch.line({"rev-parse", "HEAD"}));

    Model model(scratch);
    model.refresh();
    waitForTask(model.refs.deleteTag("v2"));
    model.undo();
    model.redo();
    model.undo();
    // The last step was an undo, so the one entry now waits for a redo. If an undo or a redo had
    // recorded its own tag change, something would be left to undo here.
    EXPECT_FALSE(model.history.canUndo());
    EXPECT_TRUE(model.history.canRedo());
}

namespace {

// The five things an undo or redo may touch, apart.
enum StatePart : unsigned { headPart = 1, branchPart = 2, indexPart = 4, filesPart = 8, stashPart = 16 };

struct PartedState {
    std::string head, branch, index, files, stashes;

    // Returns one bit for each part that differs. If HEAD and the index differ and the rest is
    // equal, the result is 1 + 4 = 5; equal states give 0.
    unsigned differingFrom(const PartedState& other) const {
        return (head != other.head ? headPart : 0u) | (branch != other.branch ? branchPart : 0u) |
               (index != other.index ? indexPart : 0u) | (files != other.files ? filesPart : 0u) |
               (stashes != other.stashes ? stashPart : 0u);
    }
};

// The stash list carries the hashes, so an entry that was dropped and replaced by another counts
// as a difference. Branch tips and tags belong to no part at all.
PartedState partedState(const Scratch& scratch) {
    PartedState state;
    state.head = scratch.line({"rev-parse", "HEAD"});
    state.branch = scratch.git({"rev-parse", "--symbolic-full-name", "HEAD"});
    state.index = scratch.git({"ls-files", "--stage"});
    const QString files = QString::fromStdString(scratch.git({"ls-files", "-co", "--exclude-standard"}));
    for (const QString& file : files.split('\n', Qt::SkipEmptyParts)) {
        state.files += file.toStdString() + ": " + scratch.read(file).toStdString() + "\n";
    }
    state.stashes = scratch.git({"stash", "list", "--format=%H %s"});
    return state;
}

// What the switch tests compare: HEAD, index, files and stashes.
std::string carriedState(const Scratch& scratch) {
    // Diffs are used and not file contents, so the text stays the same over a switch to a commit
    // with other files, as long as the local changes do. Untracked files are compared by name
    // only.
    return scratch.git({"diff", "--cached"}) + "|" + scratch.git({"diff"}) + "|" +
           scratch.git({"status", "--porcelain=v1", "-uall"}) + "|" + scratch.git({"stash", "list"});
}

}  // namespace

// Every undo and redo changes only what its action changed: a branch
// deletion's undo never moves HEAD, switches branches, rewrites the index or
// files, or stashes; a discard's undo never moves HEAD. Unrelated changes
// (a staged new file and an untracked one) sit beside every action that
// takes them.
TEST(ManagerUndoTest, UndoAndRedoChangeOnlyWhatTheirActionChanged) {
    using kelvane::ResetMode;
    // mayChange is the set of parts that the action, its undo and its redo may touch; a difference
    // outside it fails the case.
    struct Case {
        const char* label;
        std::function<void(const Scratch&, const Base&)> setup;
        Action action;
        unsigned mayChange;
        bool unrelatedStaged;  // a staged new file beside the action
    };
    // Zero, because moving, making or deleting a ref that is not checked out changes none of the
    // five parts.
    const unsigned refsOnly = 0;
    // Switching may touch everything but the stash, 1 + 2 + 4 + 8 = 15. Moving the current branch
    // keeps the branch name as well, which leaves 13.
    const unsigned switching = headPart | branchPart | indexPart | filesPart;
    const unsigned moving = headPart | indexPart | filesPart;
    // Gives f three different contents: the committed one, the staged one with a line more, and
    // the one on disk with two lines more. Mixing up the index and the file would show.
    const auto partlyStaged = [](const Scratch& s, const Base&) {
        s.write("f", "two\nstaged\n");
        s.git({"add", "f"});
        s.write("f", "two\nstaged\nunstaged\n");
    };
    const std::vector<Case> cases{
        {"checkout", {}, [](Model& m, const Base&) { return m.branches.checkoutBranch("feature", false); }, switching,
         true},
        {"create branch", {}, [](Model& m, const Base&) { return m.branches.checkoutBranch("topic", true); },
         branchPart, true},
        {"delete branch", {}, [](Model& m, const Base&) { return m.branches.deleteBranch("feature"); }, refsOnly,
         true},
        {"delete branch over a partly staged file", partlyStaged,
         [](Model& m, const Base&) { return m.branches.deleteBranch("feature"); }, refsOnly, false},
        {"merge", {}, [](Model& m, const Base&) { return m.branches.merge("feature"); }, moving, false},
        {"merge into another branch", {}, [](Model& m, const Base&) { return m.branches.merge("main", "feature"); },
         switching, false},
        {"rebase of another branch", {},
         [](Model& m, const Base&) { return m.branches.rebase(std::string("feature"), "main"); }, switching, false},
        {"soft reset", {}, [](Model& m, const Base& b) { return m.branches.reset(b.one, ResetMode::soft); },
         headPart | indexPart, true},
        {"hard reset", {}, [](Model& m, const Base& b) { return m.branches.reset(b.one, ResetMode::hard); }, moving,
         false},
        {"create tag", {}, [](Model& m, const Base& b) { return m.refs.createTag("v2", b.two, std::nullopt); },
         refsOnly, true},
        {"delete tag", {}, [](Model& m, const Base&) { return m.refs.deleteTag("annotated"); }, refsOnly, true},
        {"move tag", {}, [](Model& m, const Base& b) { return m.refs.moveTag("annotated", b.two); }, refsOnly, true},
        {"commit", partlyStaged, [](Model& m, const Base&) { return m.commits.commit("Staged work"); },
         headPart | indexPart, false},
        {"cherry-pick", {}, [](Model& m, const Base& b) { return m.commits.cherryPick(b.feature); }, moving, false},
        {"revert", {}, [](Model& m, const Base& b) { return m.commits.revertCommit(b.two); }, moving, false},
        {"stash a file", [](const Scratch& s, const Base&) { s.write("f", "edited\n"); },
         [](Model& m, const Base&) { return m.stashes.stashFile("f", std::nullopt); }, filesPart | stashPart, true},
        {"discard a file", [](const Scratch& s, const Base&) { s.write("f", "edited\n"); },
         [](Model& m, const Base&) { return m.tree.discardFile("f"); }, filesPart, true},
        {"discard a partly staged file", partlyStaged,
         [](Model& m, const Base&) { return m.tree.discardStagedFile("f"); }, indexPart | filesPart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        // Written for all the cases, so an undo that swept up untracked files would be caught in
        // any of them.
        scratch.write("notes", "untracked\n");
        if (c.unrelatedStaged) {
            scratch.write("added", "staged\n");
            scratch.git({"add", "added"});
        }
        if (c.setup) c.setup(scratch, base);
        Model model(scratch);
        model.refresh();
        const PartedState before = partedState(scratch);

        waitForTask(c.action(model, base));
        const PartedState after = partedState(scratch);
        // The mask drops the allowed parts. Creating a branch allows 2, so if HEAD's commit moved
        // as well, 3 & ~2 leaves 1 and the case fails.
        EXPECT_EQ(after.differingFrom(before) & ~c.mayChange, 0u) << "the action itself";
        ASSERT_TRUE(model.history.canUndo());

        model.undo();
        const PartedState undone = partedState(scratch);
        // Two questions are asked: the undo may touch only the allowed parts, and the result must
        // equal the starting state in all five, including those it was free to change.
        EXPECT_EQ(undone.differingFrom(after) & ~c.mayChange, 0u) << "the undo";
        EXPECT_EQ(undone.differingFrom(before), 0u) << "the undo puts back what was";
        // Some entries offer no redo, and for those the case is complete here.
        if (!model.history.canRedo()) continue;
        model.redo();
        const PartedState redone = partedState(scratch);
        EXPECT_EQ(redone.differingFrom(undone) & ~c.mayChange, 0u) << "the redo";
        EXPECT_EQ(redone.differingFrom(after), 0u) << "the redo does it again";
    }
}

TEST(ManagerUndoTest, UndoneBranchDeletionIsBackAtItsCommitAndTheRestUntouched) {
    for (const bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "with staged changes" : "clean");
        Scratch scratch;
        const Base base = makeBase(scratch);
        if (staged) {
            scratch.write("f", "staged\n");
            scratch.git({"add", "f"});
        }
        Model model(scratch);
        model.refresh();
        // The name of the checked-out branch is added because carriedState does not hold it; a
        // switch to a branch on the same commit would go unnoticed otherwise.
        const std::string before = carriedState(scratch) + scratch.git({"rev-parse", "--symbolic-full-name", "HEAD"});
        const std::string head = scratch.line({"rev-parse", "HEAD"});

        waitForTask(model.branches.deleteBranch("feature"));
        model.undo();
        // The branch is back at its own tip, a commit that main does not contain, and not at
        // wherever HEAD happens to be.
        EXPECT_EQ(scratch.line({"rev-parse", "refs/heads/feature"}), base.feature);
        EXPECT_EQ(carriedState(scratch) + scratch.git({"rev-parse", "--symbolic-full-name", "HEAD"}), before);
        EXPECT_EQ(scratch.line({"rev-parse", "HEAD"}), head);

        model.redo();
        EXPECT_EQ(scratch.git({"branch", "--list", "feature"}), "");
        EXPECT_EQ(carriedState(scratch) + scratch.git({"rev-parse", "--symbolic-full-name", "HEAD"}), before);
    }
}

// Commits made in a terminal on a branch the window acts on, after the window
// last read the branches: neither the action nor its undo or redo may leave
// them unreachable.
TEST(ManagerUndoTest, BranchCommitsMadeOutsideSurviveTheActionAndItsUndo) {
    // Commits on the branch and returns to where the repository was, without telling the model,
    // whose branch list is now out of date. HEAD has to be on a branch beforehand, as its short
    // name is what the way back uses.
    const auto commitOutsideOn = [](const Scratch& s, const std::string& branch) {
        const std::string was = s.line({"rev-parse", "--abbrev-ref", "HEAD"});
        s.git({"checkout", "-q", branch});
        const std::string made = s.commit("outside", "outside\n", "outside");
        s.git({"checkout", "-q", was});
        return made;
    };
    struct Case {
        const char* label;
        const char* branch;
        // Plays the scene; returns the commit made outside.
        std::function<std::string(Model&, const Scratch&, const Base&)> play;
    };
    // The branch moves outside after the list was read; the action and its undo follow.
    const auto movedThenUndone = [&](const char* branch, Action action) {
        // Copies the branch and the action, since both are parameters of the outer call and are
        // gone by the time the case is played.
        return [=](Model& m, const Scratch& s, const Base& b) {
            const std::string made = commitOutsideOn(s, branch);
            waitForTask(action(m, b));
            m.undo();
            return made;
        };
    };
    const std::vector<Case> cases{
        {"merge", "main", movedThenUndone("main", [](Model& m, const Base&) { return m.branches.merge("feature"); })},
        {"merge into another branch", "feature",
         movedThenUndone("feature", [](Model& m, const Base&) { return m.branches.merge("main", "feature"); })},
        {"rebase of another branch", "feature", movedThenUndone("feature", [](Model& m, const Base&) {
             return m.branches.rebase(std::string("feature"), "main");
         })},
        {"reset", "main", movedThenUndone("main", [](Model& m, const Base& b) {
             return m.branches.reset(b.one, kelvane::ResetMode::mixed);
         })},
        {"delete, the branch having moved since it was listed", "feature",
         movedThenUndone("feature", [](Model& m, const Base&) { return m.branches.deleteBranch("feature"); })},
        {"redo of a deletion, the restored branch having moved", "feature",
         [&](Model& m, const Scratch& s, const Base&) {
             waitForTask(m.branches.deleteBranch("feature"));
             m.undo();
             // The first deletion remembered the old tip. After this commit the redo deletes a
             // branch that has moved on, so the last undo must bring back the tip the redo found,
             // not the remembered one.
             const std::string made = commitOutsideOn(s, "feature");
             m.redo();
             m.undo();
             return made;
         }},
        {"undo of a branch creation, with a commit on it since", "topic",
         [](Model& m, const Scratch& s, const Base&) {
             waitForTask(m.branches.checkoutBranch("topic", true));
             // HEAD is on topic, so this commit exists on topic alone. Undoing the creation would
             // delete the branch and leave the commit unreachable, which is why a refusal is
             // expected.
             const std::string made = s.commit("outside", "outside\n", "outside");
             try {
                 m.undo();
                 ADD_FAILURE() << "the undo ran";
             } catch (const UndoError& error) {
                 EXPECT_EQ(error.kind(), UndoError::Case::headMoved);
             }
             EXPECT_EQ(s.line({"symbolic-ref", "HEAD"}), "refs/heads/topic");
             return made;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        Model model(scratch);
        model.refresh();

        const std::string made = c.play(model, scratch, base);
        // The same check for all the cases, whether the undo ran or was refused: the branch ends
        // exactly at the commit made outside.
        EXPECT_EQ(scratch.line({"rev-parse", std::string("refs/heads/") + c.branch}), made);
    }
}

// A tag a terminal moves around an action and its undo stays where the
// terminal put it: the undo refuses rather than take it away or back.
TEST(ManagerUndoTest, TagsMovedOutsideStayWhereTheTerminalPutThem) {
    struct Case {
        const char* label;
        const char* tag;
        // Everything before the last undo; returns where the terminal put the tag.
        std::function<std::string(Model&, const Scratch&, const Base&)> scene;
        bool refused;
    };
    const std::vector<Case> cases{
        {"create, then moved outside", "v2",
         [](Model& m, const Scratch& s, const Base& b) {
             waitForTask(m.refs.createTag("v2", b.two, std::nullopt));
             // The undo of a creation would delete the tag, but v2 is no longer the tag that was
             // created.
             s.git({"tag", "-f", "v2", b.one});
             return b.one;
         },
         true},
        {"move, then moved again outside", "annotated",
         [](Model& m, const Scratch& s, const Base& b) {
             waitForTask(m.refs.moveTag("annotated", b.two));
             s.git({"tag", "-f", "-a", "-m", "outside", "annotated", b.feature});
             return b.feature;
         },
         true},
        {"move, the tag having moved outside since it was listed", "light",
         [](Model& m, const Scratch& s, const Base& b) {
             // The model still has the tag at "one". The undo must put it back on feature, where
             // it was when the move took place, and not where the list had it.
             s.git({"tag", "-f", "light", b.feature});
             waitForTask(m.refs.moveTag("light", b.two));
             return b.feature;
         },
         false},
        {"redo of a deletion, the restored tag having moved", "light",
         [](Model& m, const Scratch& s, const Base& b) {
             waitForTask(m.refs.deleteTag("light"));
             m.undo();
             s.git({"tag", "-f", "light", b.feature});
             // The redo deletes the tag as the terminal left it, so the undo that follows has to
             // restore it on feature and not on "one".
             m.redo();
             return b.feature;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        Model model(scratch);
        model.refresh();

        const std::string put = c.scene(model, scratch, base);
        try {
            model.undo();
            // Reached only when the undo ran, which is right for the cases that are not refused.
            // The catch block checks the reverse, so a case cannot pass by taking the wrong way
            // out.
            EXPECT_FALSE(c.refused) << "the undo ran";
        } catch (const UndoError& error) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(error.kind(), UndoError::Case::tagMoved);
            EXPECT_TRUE(model.history.canUndo());
        }
        // The ^{commit} suffix follows an annotated tag to its commit, so both kinds of tag can be
        // compared with a commit hash.
        EXPECT_EQ(scratch.line({"rev-parse", std::string(c.tag) + "^{commit}"}), put);
    }
}

// Switches over uncommitted changes: what git can carry keeps its staged and
// unstaged parts; what clashes with the target is asked about first, with
// nothing changed; carried anyway, it ends in a conflict with a copy kept in
// the stash list.
namespace {

// main: shared, f; other: main plus "elsewhere", also as origin/other.
struct SwitchScene {
    Scratch scratch;
    std::string main, other;

    // shared is the same on both branches, so an edit to it can be carried along. f differs
    // between them, so an edit to f clashes with the switch. The remote branch is just a ref
    // written by hand and needs no remote.
    SwitchScene() {
        scratch.commit("shared", "1\n2\n3\n", "shared");
        main = scratch.commit("f", "main\n", "f on main");
        scratch.git({"checkout", "-q", "-b", "other"});
        scratch.commit("elsewhere", "x\n", "elsewhere");
        other = scratch.commit("f", "other\n", "f on other");
        scratch.git({"checkout", "-q", "main"});
        scratch.git({"update-ref", "refs/remotes/origin/other", other});
    }
};

struct SwitchCase {
    const char* label;
    std::function<QCoro::Task<void>(BranchManager&, const SwitchScene&)> run;
};

// Three ways to switch that all end on the commit of "other", which lets the tests share one check
// of HEAD.
std::vector<SwitchCase> switchCases() {
    return {
        {"checkout", [](BranchManager& b, const SwitchScene&) { return b.checkoutBranch("other", false); }},
        {"branch from a commit",
         [](BranchManager& b, const SwitchScene& s) { return b.createBranchFromCommit("topic", s.other); }},
        {"checkout of a remote branch",
         [](BranchManager& b, const SwitchScene&) { return b.checkoutMatchingRemote("other", "origin/other"); }},
    };
}

}  // namespace

TEST(BranchSwitchCarryTest, CarriedChangesKeepTheirStagedAndUnstagedParts) {
    std::vector<SwitchCase> cases = switchCases();
    // Added here and not to the shared list because a new branch stays on the current commit: its
    // files do not change, so nothing could clash in the other tests.
    cases.push_back({"new branch", [](BranchManager& b, const SwitchScene&) { return b.checkoutBranch("topic", true); }});
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.label);
        SwitchScene scene;
        const Scratch& s = scene.scratch;
        // The second line is staged and the third changed on disk alone, so one file carries both
        // kinds of change. A carry that staged everything, or unstaged everything, would alter the
        // two diffs.
        s.write("shared", "1\n2 staged\n3\n");
        s.git({"add", "shared"});
        s.write("shared", "1\n2 staged\n3 unstaged\n");
        s.write("new", "new and staged\n");
        s.git({"add", "new"});
        s.write("untracked", "loose\n");
        Model model(s);
        model.refresh();
        const std::string before = carriedState(s);

        waitForTask(c.run(model.branches, scene));
        EXPECT_NE(s.line({"rev-parse", "--abbrev-ref", "HEAD"}), "main");
        // The text includes the stash list, so equality also means that no entry was left behind.
        EXPECT_EQ(carriedState(s), before);
    }
}

TEST(BranchSwitchCarryTest, ClashingChangesAreAskedAboutWithNothingChanged) {
    for (const SwitchCase& c : switchCases()) {
        SCOPED_TRACE(c.label);
        SwitchScene scene;
        const Scratch& s = scene.scratch;
        s.write("f", "main staged\n");
        s.git({"add", "f"});
        s.write("f", "main staged and more\n");
        // Puts an older entry on the stash list and returns f to its committed content. It is
        // there to show that the carry neither takes nor drops an entry that is not its own.
        s.git({"stash", "push", "-q", "-m", "older", "--", "f"});
        s.write("f", "mine, staged\n");
        s.git({"add", "f"});
        s.write("f", "mine, staged, then more\n");
        Model model(s);
        model.refresh();
        // The snapshot holds the refs, the index and the file bytes; the carried state adds the
        // stash list, which the snapshot lacks.
        const std::string before = s.snapshot() + carriedState(s);

        std::optional<CarryRequest> asked;
        try {
            waitForTask(c.run(model.branches, scene));
            ADD_FAILURE() << "the switch ran";
        } catch (const CarryError& error) {
            EXPECT_EQ(error.kind(), CarryError::Case::wouldConflict);
            // The error brings along the request that was refused, and passing that same request
            // to carry below is how the switch goes ahead anyway.
            asked = error.request();
        }
        EXPECT_EQ(s.snapshot() + carriedState(s), before);
        ASSERT_TRUE(asked.has_value());

        // Carried anyway: switched, the clash marked in the file, and a copy
        // kept besides the older stash.
        try {
            waitForTask(model.branches.carry(*asked));
            ADD_FAILURE() << "the carry reported no clash";
        } catch (const CarryError& error) {
            // An error here does not mean that the switch failed: HEAD is on the target, and the
            // exception tells that the changes met a conflict and that a copy was kept.
            EXPECT_EQ(error.kind(), CarryError::Case::keptInStash);
            EXPECT_NE(error.errorDescription()->indexOf(QStringLiteral("stash list")), -1);
        }
        EXPECT_EQ(s.line({"rev-parse", "HEAD"}), scene.other);
        EXPECT_NE(s.read("f").indexOf("<<<<<<<"), -1);
        // Git prints one line for each entry, so two line ends are the older stash and the kept
        // copy.
        EXPECT_EQ(QString::fromStdString(s.git({"stash", "list"})).count('\n'), 2);
    }
}

TEST(BranchSwitchCarryTest, ACarryWithNothingToStashLeavesOlderStashesAlone) {
    SwitchScene scene;
    const Scratch& s = scene.scratch;
    // Stashing this edit leaves a clean tree and one entry that has nothing to do with the switch.
    s.write("f", "older\n");
    s.git({"stash", "push", "-q", "-m", "older"});
    Model model(s);
    model.refresh();
    const std::string stashes = s.git({"stash", "list", "--format=%H"});

    // With a clean tree, git stash makes no entry. Applying the newest one after the switch would
    // then bring back the older stash, which the unchanged list and the empty status rule out.
    waitForTask(model.branches.carry(CarryRequest{CarryRequest::Kind::checkout, "other", {}}));
    EXPECT_EQ(s.line({"rev-parse", "HEAD"}), scene.other);
    EXPECT_EQ(s.git({"stash", "list", "--format=%H"}), stashes);
    EXPECT_EQ(s.git({"status", "--porcelain=v1", "-uall"}), "");
}

// A carried switch is one switch to the window: its stash, switch and apply
// publish one "branch changed" between them (each one reloads the history),
// whether the changes go back cleanly or stay in the stash.
TEST(BranchSwitchCarryTest, ACarriedSwitchPublishesOneBranchChange) {
    // Functions and not finished requests, because one of them needs the hash of a commit that
    // exists only once its scene is built.
    const std::vector<std::function<CarryRequest(const SwitchScene&)>> requests{
        [](const SwitchScene&) { return CarryRequest{CarryRequest::Kind::checkout, "other", {}}; },
        [](const SwitchScene& scene) {
            return CarryRequest{CarryRequest::Kind::createBranchFromCommit, "topic", scene.other};
        },
        [](const SwitchScene&) { return CarryRequest{CarryRequest::Kind::checkoutMatchingRemote, "other", "origin/other"}; },
    };
    for (const bool clashing : {false, true}) {
        for (const auto& makeRequest : requests) {
            SwitchScene scene;
            const CarryRequest request = makeRequest(scene);
            SCOPED_TRACE(request.target() + (clashing ? ", clashing" : ", clean"));
            const Scratch& s = scene.scratch;
            // An edit to f clashes with the target's f; an edit to shared, the same on both
            // branches, goes back cleanly.
            s.write(clashing ? "f" : "shared", clashing ? "mine\n" : "1\n2\n3 mine\n");
            Model model(s);
            model.refresh();
            // Taken after the refresh and before the carry, so the events counted below are those
            // that the carry publishes.
            auto events = model.engine->events();
            if (clashing) {
                EXPECT_THROW(waitForTask(model.branches.carry(request)), CarryError);
            } else {
                waitForTask(model.branches.carry(request));
            }
            // The loop drains what has arrived and passes over events of other kinds, such as
            // those of the stash. The clashing carry throws, yet it has switched and must be
            // counted once too.
            int switches = 0;
            while (auto event = events.tryNext()) switches += event->is<kelvane::GitEvent::BranchChanged>() ? 1 : 0;
            EXPECT_EQ(switches, 1);
            EXPECT_EQ(s.line({"rev-parse", "HEAD"}), scene.other);
        }
    }
}

// A carried switch that fails once git has written the target's files (here
// a hook refuses the new branch) and whose changes then do not go back:
// nothing announces the target, the window hears of the stash entry, and the
// changes are kept there.
TEST(BranchSwitchCarryTest, AFailedCarriedSwitchAnnouncesNoBranchChangeAndKeepsTheChanges) {
    SwitchScene scene;
    const Scratch& s = scene.scratch;
    s.write("f", "mine\n");
    // Git calls this hook with the stage as its argument and the ref updates on its input. The
    // script lets the other stages pass and fails the prepared one when refs/heads/topic is among
    // the updates, so creating that branch is refused while updates of other refs go through.
    s.hook("reference-transaction", "#!/bin/sh\n[ \"$1\" = prepared ] || exit 0\n! grep refs/heads/topic >/dev/null\n");
    Model model(s);
    model.refresh();
    auto events = model.engine->events();

    try {
        waitForTask(model.branches.carry(CarryRequest{CarryRequest::Kind::createBranchFromCommit, "topic", scene.other}));
        ADD_FAILURE() << "the switch went through";
    } catch (const CarryError& error) {
        EXPECT_EQ(error.kind(), CarryError::Case::notSwitched);
        EXPECT_NE(error.errorDescription()->indexOf(QStringLiteral("stash list")), -1);
    }
    std::vector<std::string> switches;
    int stashed = 0;
    while (auto event = events.tryNext()) {
        if (const auto* changed = event->as<kelvane::GitEvent::BranchChanged>()) switches.push_back(changed->name);
        stashed += event->is<kelvane::GitEvent::Stashed>() ? 1 : 0;
    }
    // The names are collected and not just counted, so a failure prints which branch was
    // announced.
    EXPECT_EQ(switches, std::vector<std::string>{});
    EXPECT_EQ(stashed, 1);
    EXPECT_EQ(s.line({"rev-parse", "--abbrev-ref", "HEAD"}), "main");
    // Reads f out of the newest stash entry, which shows that the local change itself was kept and
    // not merely that some entry exists.
    EXPECT_EQ(s.git({"show", "stash@{0}:f"}), "mine\n");
}

// A stash made in a terminal while the switch runs (here by the checkout's
// own hook) is not the one the carry takes back: it stays in the list.
TEST(BranchSwitchCarryTest, AStashMadeDuringTheSwitchStaysInTheList) {
    SwitchScene scene;
    const Scratch& s = scene.scratch;
    s.write("shared", "1\n2\n3 mine\n");
    // The hook removes itself first, so it runs for one checkout only. Its stash lands on top of
    // the carry's own entry, which means that the newest entry is the wrong one to take back.
    s.hook("post-checkout",
           "#!/bin/sh\nrm -f \"$0\"\necho terminal > elsewhere\ngit stash push -q -m terminal -- elsewhere\n");
    Model model(s);
    model.refresh();

    waitForTask(model.branches.carry(CarryRequest{CarryRequest::Kind::checkout, "other", {}}));
    EXPECT_EQ(s.line({"rev-parse", "HEAD"}), scene.other);
    EXPECT_EQ(s.read("shared"), "1\n2\n3 mine\n");
    // The terminal's stash had put elsewhere back to its committed content. Had the carry applied
    // that entry by mistake, "terminal" would be in the file.
    EXPECT_EQ(s.read("elsewhere"), "x\n");
    // Git names the branch in the subject, and HEAD was already on "other" when the hook ran. The
    // carry's own entry is gone, as its changes went back cleanly.
    EXPECT_EQ(s.git({"stash", "list", "--format=%s"}), "On other: terminal\n");
}

// Undone, a commit's changes return to the index and its message to whoever
// listens; redone, one commit with the same message is made again.
TEST(ManagerUndoTest, UndoneCommitGivesItsMessageBackAndRedoCommitsItAgain) {
    Scratch scratch;
    makeBase(scratch);
    scratch.write("f", "staged\n");
    scratch.git({"add", "f"});
    Model model(scratch);
    model.refresh();
    QSignalSpy returned(&model.commits, &CommitManager::commitMessageReturned);
    const std::string head = scratch.line({"rev-parse", "HEAD"});

    // A title and a body, so a message cut to its first line would show in the signal and again in
    // the redone commit.
    waitForTask(model.commits.commit("Title\n\nBody"));
    model.undo();
    // Has to stop the test on failure, because the next line reads the first recorded signal.
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.at(0).at(0).toString(), QStringLiteral("Title\n\nBody"));
    EXPECT_EQ(scratch.line({"rev-parse", "HEAD"}), head);
    EXPECT_EQ(scratch.git({"diff", "--cached", "--name-only"}), "f\n");
    ASSERT_TRUE(model.history.canRedo());

    model.redo();
    // Counts the commits since the old HEAD. One means that the redo made a single commit directly
    // on top of it.
    EXPECT_EQ(scratch.line({"rev-list", "--count", head + "..HEAD"}), "1");
    // %B ends with the line end of the message, and git log adds one after it, hence the two at
    // the end.
    EXPECT_EQ(scratch.git({"log", "-1", "--format=%B"}), "Title\n\nBody\n\n");
    EXPECT_EQ(scratch.git({"diff", "--cached", "--name-only"}), "");
    // And undone again from the new commit.
    model.undo();
    EXPECT_EQ(scratch.line({"rev-parse", "HEAD"}), head);
}

// An undo that would take back commits the upstream already has would leave
// the branch behind it (the next pull brings them back, a push needs force):
// it refuses, changing nothing. What was not pushed, or a move forward to
// what was, is undone as ever.
TEST(ManagerUndoTest, UndoNeverTakesBackWhatTheUpstreamHas) {
    struct Case {
        const char* label;
        Action action;
        bool pushAfter;
        bool refused;
    };
    // The refused cases have their result on the upstream before the undo. The commit that was not
    // pushed stays ahead of it and may go. The last case moves main back to "one" without pushing,
    // so its undo goes forward again to "two", which the upstream already has.
    const std::vector<Case> cases{
        {"a pushed commit",
         [](Model& m, const Base&) { return m.commits.commit("Staged work"); }, true, true},
        {"a pushed cherry-pick", [](Model& m, const Base& b) { return m.commits.cherryPick(b.feature); }, true, true},
        {"a pushed merge", [](Model& m, const Base&) { return m.branches.merge("feature"); }, true, true},
        {"a commit not pushed yet",
         [](Model& m, const Base&) { return m.commits.commit("Staged work"); }, false, false},
        {"a reset back from what was pushed",
         [](Model& m, const Base& b) { return m.branches.reset(b.one, kelvane::ResetMode::soft); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const Base base = makeBase(scratch);
        // The bare repository lies beside the working one in the temporary folder, so it never
        // shows up as untracked and goes away with it.
        const std::string origin = scratch.path().toStdString() + "/../origin.git";
        scratch.git({"init", "-q", "--bare", origin});
        scratch.git({"remote", "add", "origin", origin});
        // The -u makes origin/main the upstream of main, which is what the undo compares with.
        scratch.git({"push", "-q", "-u", "origin", "main"});
        // Something to commit, for the cases that commit.
        if (std::string(c.label).find("commit") != std::string::npos) {
            // Chosen by the word "commit" in the label, so rewording a label can change which
            // cases get a staged file.
            scratch.write("f", "staged\n");
            scratch.git({"add", "f"});
        }
        Model model(scratch);
        model.refresh();

        waitForTask(c.action(model, base));
        if (c.pushAfter) scratch.git({"push", "-q", "origin", "main"});
        const std::string after = scratch.snapshot();
        ASSERT_TRUE(model.history.canUndo());
        try {
            model.undo();
            EXPECT_FALSE(c.refused) << "the undo ran";
            EXPECT_NE(scratch.snapshot(), after);
        } catch (const UndoError& error) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(error.kind(), UndoError::Case::alreadyPushed);
            // Compares with the state after the push, so the refused undo has moved neither the
            // branch nor the files.
            EXPECT_EQ(scratch.snapshot(), after);
            EXPECT_TRUE(model.history.canUndo());
        }
    }
}

TEST(CommitManagerHistoryTest, StashRuleHidesOnlyAStashEntrysInternalCommits) {
    Scratch scratch;
    const std::string one = scratch.commit("f", "one\n", "one");
    scratch.git({"checkout", "-q", "-b", "side"});
    const std::string side = scratch.commit("s", "side\n", "side");
    scratch.git({"checkout", "-q", "main"});
    scratch.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    const std::string merge = scratch.line({"rev-parse", "HEAD"});
    scratch.write("f", "changed\n");
    scratch.write("new-untracked", "u\n");
    // With untracked files included, a stash commit has three parents: the commit it was made on,
    // one for the index and one for the untracked files. The last two are internal and are read
    // below as ^2 and ^3.
    scratch.git({"stash", "push", "-q", "--include-untracked"});
    const std::string stash = scratch.line({"rev-parse", "stash@{0}"});
    const std::string stashIndex = scratch.line({"rev-parse", "stash@{0}^2"});
    const std::string stashUntracked = scratch.line({"rev-parse", "stash@{0}^3"});

    Model model(scratch);
    // The stash hash is passed in by the caller, and the other managers are not loaded, so the
    // result depends on this call alone.
    waitForTask(model.commits.loadCommits(100, {stash}));
    const auto& ids = model.commits.commitIDs();
    const auto has = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    EXPECT_TRUE(has(merge));
    // "side" is the second parent of a merge, just as the index commit is the second parent of the
    // stash. A rule that went by the shape of a commit and not by the given hash would hide it
    // too.
    EXPECT_TRUE(has(side)) << "the merge's one-commit second parent is real history";
    EXPECT_TRUE(has(one));
    EXPECT_TRUE(has(stash));
    EXPECT_FALSE(has(stashIndex));
    EXPECT_FALSE(has(stashUntracked));
    // The merge, "side", "one" and the stash itself.
    EXPECT_EQ(ids.size(), 4u);
    ASSERT_NE(model.commits.commitFor(merge), nullptr);
    EXPECT_EQ(model.commits.commitFor(merge)->parents, (std::vector<std::string>{one, side}));
}

TEST(ManagerStateTest, EqualReloadsSignalNothing) {
    Scratch scratch;
    const Base base = makeBase(scratch);
    // Puts the upstream one commit behind main without a real remote: "one" is pushed as far as
    // git can tell, "two" is not.
    scratch.git({"update-ref", "refs/remotes/origin/main", base.one});
    scratch.git({"config", "remote.origin.url", "/nonexistent"});
    // With this mapping git can tell which remote branch origin/main stands for, so it can be set
    // as an upstream. The address above is never contacted.
    scratch.git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
    scratch.git({"branch", "--set-upstream-to=origin/main", "main"});
    scratch.git({"branch", "--track", "level", "origin/main"});
    Model model(scratch);
    // The model has not been refreshed, and the spies are in place before the first load, so that
    // load must change everything and be seen doing it.
    QSignalSpy ids(&model.commits, &CommitManager::commitIDsChanged);
    QSignalSpy index(&model.commits, &CommitManager::commitIndexChanged);
    QSignalSpy refs(&model.refs, &RefManager::refsByCommitChanged);
    QSignalSpy tags(&model.refs, &RefManager::tagsChanged);
    QSignalSpy head(&model.branches, &BranchManager::currentBranchHashChanged);
    QSignalSpy name(&model.branches, &BranchManager::currentBranchNameChanged);
    QSignalSpy branches(&model.branches, &BranchManager::branchesChanged);
    QSignalSpy upstreams(&model.branches, &BranchManager::upstreamsChanged);
    QSignalSpy counts(&model.branches, &BranchManager::aheadBehindChanged);
    const std::vector<QSignalSpy*> spies{&ids, &index, &refs, &tags, &head, &name, &branches, &upstreams, &counts};

    // Returns what each loader reports as changed, in the order of loading. The refs are loaded
    // before the branch list that is built from them.
    const auto load = [&] {
        const bool refsChanged = waitForTask(model.refs.loadRefs());
        const bool headChanged = waitForTask(model.branches.loadHEAD());
        const bool syncChanged = waitForTask(model.branches.reloadBranchSyncState());
        const bool branchesChanged = model.branches.updateBranches(model.refs.refsByCommit());
        const bool commitsChanged = waitForTask(model.commits.loadCommits(100, {}));
        return std::vector<bool>{refsChanged, headChanged, syncChanged, branchesChanged, commitsChanged};
    };
    EXPECT_EQ(load(), std::vector<bool>(5, true));
    for (QSignalSpy* spy : spies) EXPECT_EQ(spy->count(), 1) << spy->signal().toStdString();
    EXPECT_EQ(model.branches.currentBranchName(), "main");
    EXPECT_EQ(model.branches.currentBranchHash(), base.two);
    EXPECT_EQ(model.branches.upstreams().size(), 2u);
    // Stops the test if it fails, since the next line looks "main" up. "level" sits on the commit
    // of its upstream, so it has an upstream but no counts.
    ASSERT_EQ(model.branches.aheadBehind().size(), 1u) << "a branch level with its upstream has no counts";
    // main has "two" on top of the upstream's "one": one commit ahead, none behind.
    EXPECT_EQ(model.branches.aheadBehind().at("main"), (kelvane::AheadBehind{1, 0}));
    EXPECT_TRUE(model.branches.hasRemoteBranch("level"));
    EXPECT_EQ(model.refs.tags().size(), 2u);
    std::vector<std::string> loaded(model.commits.commitIDs().begin(), model.commits.commitIDs().end());
    // Sorted on both sides, since all the commits carry the same date and their order in the list
    // is not what this test is about.
    std::sort(loaded.begin(), loaded.end());
    std::vector<std::string> expected{base.two, base.feature, base.one};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(loaded, expected);
    const kelvane::Commit* kept = model.commits.commitFor(base.two);

    EXPECT_EQ(load(), std::vector<bool>(5, false));
    for (QSignalSpy* spy : spies) EXPECT_EQ(spy->count(), 1) << spy->signal().toStdString();
    // Compares addresses and not contents: an equal reload must not replace the commits, or a
    // pointer taken before it would no longer match.
    EXPECT_EQ(model.commits.commitFor(base.two), kept) << "an unchanged load keeps the loaded commits";
}

TEST(ManagerStateTest, CommitListSignalsEachInPlaceChangeByRow) {
    Scratch scratch;
    const Base base = makeBase(scratch);
    Model model(scratch);
    QSignalSpy ids(&model.commits, &CommitManager::commitIDsChanged);
    waitForTask(model.commits.loadCommits(100, {}));
    ASSERT_EQ(ids.count(), 1);

    QSignalSpy aboutToPrepend(&model.commits, &CommitManager::commitAboutToBePrepended);
    QSignalSpy prepended(&model.commits, &CommitManager::commitPrepended);
    QSignalSpy aboutToRemove(&model.commits, &CommitManager::commitAboutToBeRemoved);
    QSignalSpy removed(&model.commits, &CommitManager::commitRemoved);
    const auto& list = model.commits.commitIDs();
    // Taken before the list changes, so the expected row later can be worked out from it.
    const auto featureRow = std::find(list.begin(), list.end(), base.feature) - list.begin();
    QObject::connect(&model.commits, &CommitManager::commitAboutToBeRemoved, [&](qsizetype row) {
        // Still in place while the table is told.
        EXPECT_EQ(model.commits.commitIDs().at(static_cast<std::size_t>(row)), base.feature);
    });

    kelvane::Commit known;
    known.id = base.one;
    // A commit that is already listed is not added twice, and removing an unknown one does
    // nothing; the next check finds no signal of any of the four kinds.
    model.commits.addCommit(known);
    model.commits.removeCommit("0000000000000000000000000000000000000000");
    EXPECT_EQ(aboutToPrepend.count() + prepended.count() + aboutToRemove.count() + removed.count(), 0);

    kelvane::Commit fresh;
    fresh.id = "1111111111111111111111111111111111111111";
    model.commits.addCommit(fresh);
    EXPECT_EQ(prepended.count(), 1);
    EXPECT_EQ(model.commits.commitIDs().front(), fresh.id);
    model.commits.removeCommit(base.feature);
    ASSERT_EQ(removed.count(), 1);
    // The fresh commit at the front has pushed the others down by one, so the row is the old one
    // plus one. The signal carries the row as it was just before the removal.
    EXPECT_EQ(removed.at(0).at(0).value<qsizetype>(), featureRow + 1) << "one row below the new front";
    // Three loaded, one added, one removed.
    EXPECT_EQ(model.commits.commitIDs().size(), 3u);
    EXPECT_EQ(model.commits.commitIDs().front(), fresh.id);
    EXPECT_EQ(model.commits.commitFor(base.feature), nullptr);
    EXPECT_EQ(ids.count(), 1) << "in-place changes do not reset the list";

    QSignalSpy selected(&model.commits, &CommitManager::selectedCommitIdChanged);
    model.commits.selectCommit(base.one);
    model.commits.selectCommit(base.one);
    model.commits.selectCommit(std::nullopt);
    // Selecting the commit signals once, selecting it again does not, and clearing the selection
    // signals a second time.
    EXPECT_EQ(selected.count(), 2);
}

// The repository has no commits yet, so HEAD points to a branch that does not exist. The load has
// to treat that as an empty list and not as an error, and going from empty to empty is no change.
TEST(ManagerStateTest, EmptyRepositoryLoadsAnEmptyListWithoutChange) {
    Scratch scratch;
    Model model(scratch);
    QSignalSpy ids(&model.commits, &CommitManager::commitIDsChanged);
    EXPECT_FALSE(waitForTask(model.commits.loadCommits(100, {})));
    EXPECT_EQ(ids.count(), 0);
}

}  // namespace manager_undo_tests
