// The stash manager against real git in scratch repositories: the undo entry of
// a file stash pops exactly that stash, however the list moved meanwhile.
#include "Core/Managers/StashManager.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stash_manager_tests {

using namespace nemora;
using nemora::testing::waitForTask;

namespace {

// The entries never read the context.
alignas(std::max_align_t) unsigned char contextStorage[64];
// No RepositoryContext is ever constructed in the storage, so the reference may only be passed
// along. An entry that began to read it would need a real context here.
RepositoryContext& unusedContext() {
    return *reinterpret_cast<RepositoryContext*>(contextStorage);
}

// A scratch repository with two committed files, git isolated from the user's
// configuration.
class Scratch {
public:
    // The environment variables belong to the whole process and are inherited by the git processes
    // started from it, so they must be set before the first git call. Each new Scratch points them
    // at its own home folder.
    Scratch() {
        const QString home = folder_.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QDir().mkpath(path());
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("GIT_CONFIG_GLOBAL", (home + "/.gitconfig").toUtf8());
        qputenv("LC_ALL", "C");
        QFile config(home + "/.gitconfig");
        config.open(QIODevice::WriteOnly);
        // With the user's configuration shut out, the commit below needs a name and email from
        // here. Signing is turned off so that no commit asks for a key.
        config.write("[user]\n\tname = Test User\n\temail = test@example.com\n[init]\n\tdefaultBranch = main\n"
                     "[commit]\n\tgpgsign = false\n");
        config.close();
        git({"init", "-q"});
        write("a.txt", "a\n");
        write("b.txt", "b\n");
        git({"add", "."});
        git({"commit", "-q", "-m", "Initial"});
    }
    // A date left by setDate would otherwise carry over into later tests in the same process.
    ~Scratch() {
        qunsetenv("GIT_COMMITTER_DATE");
    }

    QString path() const { return folder_.filePath(QStringLiteral("repo")); }

    // Waits without a time limit. A non-zero exit marks the test as failed and shows git's error
    // text, but does not stop it: the output is returned either way, with its trailing newline.
    std::string git(const QStringList& arguments) const {
        QProcess process;
        process.setWorkingDirectory(path());
        process.start(QStringLiteral("git"), arguments);
        process.waitForFinished(-1);
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().toStdString();
    }

    void write(const QString& file, const QByteArray& content) const {
        QFile out(path() + "/" + file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(content);
    }

    QByteArray read(const QString& file) const {
        QFile in(path() + "/" + file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }

    // Stash commits made in the same second with the same content are the same
    // commit; a distinct date keeps a restash distinguishable.
    static void setDate(int seconds) {
        // This is git's form of seconds since the epoch plus a zone offset: setDate(100) gives
        // "1600000100 +0000".
        qputenv("GIT_COMMITTER_DATE", QByteArray::number(1600000000 + seconds) + " +0000");
    }

private:
    QTemporaryDir folder_;
};

// The member order matters: stashes is built from engine and the address of history, so both must
// be declared before it, and it is destroyed before them.
struct Model {
    explicit Model(const Scratch& scratch)
        : engine(std::make_shared<kelvane::GitRepository>(scratch.path().toStdString(),
                                                          std::make_shared<kelvane::ObjectCache>())),
          stashes(engine, &history) {}

    // Reloads through the manager on each call, so the ids show git's current list, newest first.
    // The reload also refreshes what isStashCommit answers from.
    std::vector<std::string> stashIDs() {
        waitForTask(stashes.loadStashes());
        std::vector<std::string> ids;
        for (const kelvane::Stash& stash : stashes.stashes()) ids.push_back(stash.id());
        return ids;
    }

    std::shared_ptr<kelvane::GitRepository> engine;
    GitActionHistory history;
    StashManager stashes;
};

}  // namespace

TEST(StashManagerTest, UndoPopsTheRecordedStashBehindNewerOnes) {
    Scratch scratch;
    Model model(scratch);
    scratch.write("a.txt", "a changed\n");
    waitForTask(model.stashes.stashFile("a.txt", std::nullopt));
    ASSERT_TRUE(model.history.canUndo());
    EXPECT_EQ(model.history.undoActionName(), QStringLiteral("Stash “a.txt”"));
    // Only one stash exists at this point, so the front id is the one the undo entry refers to.
    const std::string recorded = model.stashIDs().front();
    EXPECT_TRUE(model.stashes.isStashCommit(recorded));
    // HEAD is a real commit but no stash, so it must be refused. The substr keeps the 40 hex
    // digits and drops the newline.
    EXPECT_FALSE(model.stashes.isStashCommit(scratch.git({"rev-parse", "HEAD"}).substr(0, 40)));

    // Two newer stashes, not recorded, push the entry down the list.
    scratch.write("b.txt", "b changed\n");
    // Calling the engine directly goes around the manager, so the history gains no entry and
    // a.txt's stash stays next to be undone.
    model.engine->stashFile("b.txt", std::string("newer"));
    scratch.write("c.txt", "untracked\n");
    model.engine->stashFile("c.txt", std::nullopt);
    ASSERT_EQ(model.stashIDs().size(), 3u);
    // The recorded stash has moved from position 0 to position 2. An undo that popped the top
    // entry would bring back c.txt instead.
    ASSERT_EQ(model.stashIDs().back(), recorded);

    waitForTask(model.history.undo(unusedContext()));
    EXPECT_EQ(scratch.read("a.txt"), "a changed\n");
    // The stashes of b.txt and c.txt are untouched: b.txt keeps its committed text and the
    // untracked c.txt stays away.
    EXPECT_EQ(scratch.read("b.txt"), "b\n");
    EXPECT_FALSE(QFile::exists(scratch.path() + "/c.txt"));
    const std::vector<std::string> left = model.stashIDs();
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), recorded), 0);
}

TEST(StashManagerTest, UndoRedoUndoLeavesTheChangesInTheWorkingTree) {
    Scratch scratch;
    Model model(scratch);
    scratch.write("a.txt", "a changed\n");
    scratch.write("b.txt", "b changed\n");
    Scratch::setDate(0);
    waitForTask(model.stashes.stashFiles({"a.txt", "b.txt"}, std::string("two files")));
    ASSERT_TRUE(model.history.canUndo());
    // Two paths give a count in the action name where a single path gives the file's name; the
    // stash message "two files" plays no part.
    EXPECT_EQ(model.history.undoActionName(), QStringLiteral("Stash 2 Files"));
    const std::string first = model.stashIDs().front();

    waitForTask(model.history.undo(unusedContext()));
    EXPECT_TRUE(model.stashIDs().empty());
    // The redo stashes the same content again, so the later date is what guarantees a new commit
    // id.
    Scratch::setDate(100);
    waitForTask(model.history.redo(unusedContext()));
    EXPECT_EQ(scratch.read("a.txt"), "a\n");
    const std::vector<std::string> redone = model.stashIDs();
    ASSERT_EQ(redone.size(), 1u);
    // The last undo proves something only if the ids differ: it must pop the stash the redo made,
    // since the first one no longer exists.
    ASSERT_NE(redone.front(), first);

    waitForTask(model.history.undo(unusedContext()));
    EXPECT_EQ(scratch.read("a.txt"), "a changed\n");
    EXPECT_EQ(scratch.read("b.txt"), "b changed\n");
    EXPECT_TRUE(model.stashIDs().empty());
}

TEST(StashManagerTest, UndoOfADroppedStashSucceedsAndChangesNothing) {
    Scratch scratch;
    Model model(scratch);
    scratch.write("a.txt", "a changed\n");
    waitForTask(model.stashes.stashFile("a.txt", std::nullopt));
    scratch.write("b.txt", "b changed\n");
    model.engine->stashFile("b.txt", std::nullopt);
    const std::vector<std::string> before = model.stashIDs();
    // The newest comes first, so before[0] is b.txt's stash and before[1] is a.txt's, the one the
    // history recorded.
    ASSERT_EQ(before.size(), 2u);
    waitForTask(model.stashes.dropStash(before[1]));  // the recorded one
    ASSERT_EQ(model.stashIDs().size(), 1u);
    // Gone now: nothing happens, and the caller hears why.
    EXPECT_THROW(waitForTask(model.stashes.dropStash(before[1])), kelvane::GitError);
    EXPECT_THROW(waitForTask(model.stashes.popStash(before[1])), kelvane::GitError);
    ASSERT_EQ(model.stashIDs().size(), 1u);

    // With the same stash gone, a direct pop threw, but the undo must finish without an error. It
    // must not fall back to b.txt's stash either, so both files keep their committed text.
    waitForTask(model.history.undo(unusedContext()));
    EXPECT_EQ(scratch.read("a.txt"), "a\n");
    EXPECT_EQ(scratch.read("b.txt"), "b\n");
    EXPECT_EQ(model.stashIDs(), std::vector<std::string>{before.front()});
    // The entry is used up even though it had nothing to pop, so it cannot block the history.
    EXPECT_FALSE(model.history.canUndo());
}

TEST(StashManagerTest, StashingAnUnchangedPathFailsAndRecordsNothing) {
    Scratch scratch;
    Model model(scratch);
    // Starts empty, so a call that does not throw fails the comparison below as well.
    std::optional<kelvane::GitError::Case> failure;
    try {
        waitForTask(model.stashes.stashFile("a.txt", std::nullopt));
    } catch (const kelvane::GitError& error) {
        failure = error.kind();
    }
    EXPECT_EQ(failure, kelvane::GitError::Case::nothingToStash);
    EXPECT_FALSE(model.history.canUndo());
    EXPECT_TRUE(model.stashIDs().empty());
}

}  // namespace stash_manager_tests
