// The file menus over real git: an ignore item makes git ignore exactly the
// file it was made from, whatever its name, and the multi-selection items
// touch each selected file once.
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Features/ContextMenus/FileContextMenu.h"
#include "Features/ContextMenus/MenuDescription.h"
#include "Features/ContextMenus/MultiSelectionContextMenu.h"
#include "Features/WorkingTree/WorkingTreeCoordinator.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"
#include "Support/GitFixture.h"
#include "Support/OpenRepositorySession.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace file_context_menu_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::drainEvents;
using nemora::testing::findItem;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// A repository opened for one test, with the view model that the menus act on. The destructor body
// runs before any member or base is destroyed, so the session shuts down and leftover events are
// drained while the model still exists.
struct Open : nemora::testing::OpenRepositorySession {
    explicit Open(const std::filesystem::path& folder) : OpenRepositorySession(folder) {
        start();
    }
    ~Open() {
        session.shutdown();
        drainEvents();
    }

    // Matches the exact path and returns a copy, so the row stays usable after later operations
    // change the list. A missing row throws, which ends the test there with the path named.
    GitFile unstaged(const std::string& path) {
        const auto& list = model.unstaged();
        const auto found = std::find_if(list.begin(), list.end(), [&](const GitFile& f) { return f.path() == path; });
        if (found == list.end()) throw std::runtime_error("no unstaged row for " + path);
        return *found;
    }

    // Triggers the item and waits until git is done with the operations it starts.
    void run(const MenuItem* item, qsizetype operations = 1) {
        // A fatal assertion leaves only this function, so the calling test still goes on to its
        // own expectations.
        ASSERT_NE(item, nullptr);
        // Taken before the trigger, so that an operation that ends at once is still counted.
        const qsizetype before = ended();
        item->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return ended() >= before + operations; }, std::chrono::seconds(30)));
        drainEvents();
    }
    qsizetype ended() const {
        // Failures count as ended too, so a failed operation does not hold run until its timeout;
        // the caller's checks must tell the two apart.
        return analytics.count("git_operation_completed") + analytics.count("git_operation_failed");
    }

    // Built after the base that supplies the session and before the constructor body calls start.
    WorkingTreeViewModel model{session};
};

bool ignored(const GitFixture& fixture, const std::string& path) {
    // Exit code 0 means that a rule matches, and any other code, errors included, reads as not
    // ignored. With --no-index the index plays no part in the answer.
    return fixture.git({"check-ignore", "-q", "--no-index", "--", path}).exitCode == 0;
}

}  // namespace

TEST(FileContextMenuGitTest, AwkwardNamesAreIgnoredAloneAndTheirNeighboursStayVisible) {
    struct Case {
        std::string path;
        std::string item;
        // What an unescaped pattern would have caught instead, or as well.
        std::vector<std::string> neighbours;
        std::string ignoredToo;  // a file the item is meant to reach as well
    };
    // Each name holds something gitignore syntax treats specially. Unescaped, "a*.txt" would also
    // hide abc.txt, "[c].txt" would match c.txt instead of itself, and "trail" with two spaces
    // would lose them and hide the wrong file.
    const std::vector<Case> cases{
        {"#notes.txt", "contextMenu.file.ignoreFile", {}, ""},
        {"!keep.txt", "contextMenu.file.ignoreFile", {}, ""},
        {"a*.txt", "contextMenu.file.ignoreFile", {"abc.txt"}, ""},
        {"b?.txt", "contextMenu.file.ignoreFile", {"bx.txt"}, ""},
        {"[c].txt", "contextMenu.file.ignoreFile", {"c.txt"}, ""},
        {"back\\slash.txt", "contextMenu.file.ignoreFile", {"backslash.txt"}, ""},
        {"trail  ", "contextMenu.file.ignoreFile", {"trail", "trail "}, ""},
        {"deep/*.log", "contextMenu.file.ignoreFile", {"deep/x.log"}, ""},
        {"odd.x*y", "contextMenu.file.ignoreExtension", {"other.xzy"}, "more.x*y"},
        {"[d]/f.txt", "contextMenu.file.ignoreFolder", {"d/f.txt"}, "[d]/g.txt"},
        {"!e/f.txt", "contextMenu.file.ignoreFolder", {"e/f.txt"}, ""},
    };
    GitFixture fixture;
    fixture.commitFile("README", "r\n", "first");
    for (const auto& c : cases) {
        fixture.write(c.path, "x\n");
        for (const auto& neighbour : c.neighbours) fixture.write(neighbour, "x\n");
        if (!c.ignoredToo.empty()) fixture.write(c.ignoredToo, "x\n");
    }
    fixture.gitOK({"config", "status.showUntrackedFiles", "all"});
    Open o(fixture.repo());

    // All cases share one repository, so rules pile up and a neighbour must also escape the rules
    // of earlier cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto items = FileContextMenu{o.unstaged(c.path), &o.model}.items();
        o.run(findItem(items, c.item));
        EXPECT_TRUE(ignored(fixture, c.path));
        if (!c.ignoredToo.empty()) {
            EXPECT_TRUE(ignored(fixture, c.ignoredToo));
        }
        for (const auto& neighbour : c.neighbours) {
            EXPECT_FALSE(ignored(fixture, neighbour)) << neighbour;
        }
    }
    EXPECT_EQ(o.alerts.shownCount(), 0);
}

// Ignore rules are one per line, so this name written as it stands would become two patterns,
// "two" and "lines".
TEST(FileContextMenuGitTest, ANameWithALineBreakIsRefusedWithAnAlertAndAddsNoLine) {
    GitFixture fixture;
    fixture.commitFile(".gitignore", "*.tmp\n", "first");
    fixture.write("two\nlines", "x\n");
    Open o(fixture.repo());

    // The run waits for one ended operation, so the refusal has to be reported as one as well.
    o.run(findItem(FileContextMenu{o.unstaged("two\nlines"), &o.model}.items(), "contextMenu.file.ignoreFile"));
    EXPECT_EQ(fixture.read(".gitignore"), "*.tmp\n");
    EXPECT_EQ(o.alerts.shownCount(), 1);
}

TEST(FileContextMenuGitTest, SeveralFilesAreIgnoredOneLineEachAndDiscardedOneByOne) {
    GitFixture fixture;
    fixture.commitFile(".gitignore", "old.log\n", "ignore");
    fixture.commitFile("k1.txt", "one\n", "k1");
    fixture.commitFile("k2.txt", "two\n", "k2");
    fixture.commitFile("k3.txt", "three\n", "k3");
    fixture.write("z.tmp", "z\n");
    fixture.write("a*.tmp", "a\n");
    fixture.write("k1.txt", "changed\n");
    fixture.write("k2.txt", "changed\n");
    fixture.write("k3.txt", "changed\n");
    Open o(fixture.repo());

    const std::vector<GitFile> ignoring{o.unstaged("z.tmp"), o.unstaged("a*.tmp")};
    const auto items = MultiSelectionContextMenu{ignoring, &o.model}.items();
    // Two files mean two operations to wait for. The lines follow the selection order, and the
    // star is escaped, so "a*.tmp" is stored as a\*.tmp.
    o.run(findItem(items, "contextMenu.multi.ignore"), 2);
    EXPECT_EQ(fixture.read(".gitignore"), "old.log\nz.tmp\na\\*.tmp\n");
    // Paths that are lines already add nothing.
    o.run(findItem(items, "contextMenu.multi.ignore"), 2);
    EXPECT_EQ(fixture.read(".gitignore"), "old.log\nz.tmp\na\\*.tmp\n");

    const std::vector<GitFile> discarding{o.unstaged("k3.txt"), o.unstaged("k1.txt"), o.unstaged("k2.txt")};
    o.run(findItem(MultiSelectionContextMenu{discarding, &o.model}.items(), "contextMenu.multi.discard"), 3);
    EXPECT_EQ(fixture.read("k1.txt"), "one\n");
    EXPECT_EQ(fixture.read("k2.txt"), "two\n");
    EXPECT_EQ(fixture.read("k3.txt"), "three\n");
    // The wait in run accepts any ended operation, so this count shows that exactly three discards
    // completed, one for each file.
    qsizetype discards = 0;
    for (const auto& event : o.analytics.events()) {
        if (event.name != "git_operation_completed") continue;
        const auto operation = event.properties.value("operation");
        if (operation && operation->primitiveValue().toString() == "discard_file") ++discards;
    }
    EXPECT_EQ(discards, 3);
    EXPECT_EQ(o.alerts.shownCount(), 0);
}

}  // namespace file_context_menu_git_tests
