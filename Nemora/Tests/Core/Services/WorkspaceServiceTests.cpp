/*
 * Exercises the service that remembers workspace folders, a recent list and the current selection,
 * and stores them under separate keys of a UserDefaults file. The fixture gives each test a fresh
 * directory, one store and a fake bookmark provider steered through its public fields. Tests
 * change the lists through the service, then compare them with the stored text or with what a
 * service from restart() loads. The two lists follow different orders: workspaces keep the place
 * where they were added, while recent entries move to the front on use.
 */
#include "Core/Services/WorkspaceService.h"

#include "Core/Services/BookmarkError.h"
#include "Core/Services/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace workspace_service_tests {

using namespace nemora;

namespace {

const QString workspacesKey = WorkspaceService::workspacesKey;
const QString recentKey = WorkspaceService::recentWorkspacesKey;
// While nothing is selected this key is absent from the store, not present with an empty text.
const QString selectionKey = WorkspaceService::selectedRepositoryKey;

// Path bookmarks whose resolution the test can redirect (a moved folder) or
// mark stale.
class FakeBookmarks : public BookmarkProvider {
public:
    std::map<QString, QUrl> redirects;  // bookmark text -> folder it resolves to now
    // Reported with every bookmark that resolves, redirected or not, until the test sets it back.
    bool stale = false;
    bool failCreation = false;

    QByteArray createBookmark(const QUrl& folder) override {
        if (failCreation) throw BookmarkError("cannot bookmark");
        // The bookmark is simply the local path in UTF-8, so a test can predict it and use the
        // stored text as a key into `redirects`.
        return folder.toLocalFile().toUtf8();
    }
    Resolution resolveBookmark(const QByteArray& bookmark) override {
        const QString text = QString::fromUtf8(bookmark);
        // This one text stands for a bookmark that cannot be resolved. Other texts always resolve,
        // as nobody checks whether the folder exists.
        if (text == "broken") throw BookmarkError("cannot resolve");
        const auto redirect = redirects.find(text);
        // Without a redirect the bookmark leads back to the path it was made from, as for a folder
        // that never moved.
        return {redirect != redirects.end() ? redirect->second : QUrl::fromLocalFile(text), stale};
    }
};

class WorkspaceServiceTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    // Shared with the services, so changing a field affects services that already exist.
    std::shared_ptr<FakeBookmarks> bookmarks = std::make_shared<FakeBookmarks>();
    // Declared after `scratch` and so destroyed before it, which lets the store write its last
    // values while the directory still exists.
    std::unique_ptr<UserDefaults> defaults;

    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        defaults = std::make_unique<UserDefaults>(scratch.filePath("defaults.json"));
    }

    // Creates the folder on disk and returns its URL without a closing slash. Asking twice for one
    // name gives the same folder.
    QUrl folder(const QString& name) {
        QDir(scratch.path()).mkpath("repos/" + name);
        return QUrl::fromLocalFile(scratch.filePath("repos/" + name));
    }

    std::unique_ptr<WorkspaceService> makeService() {
        return std::make_unique<WorkspaceService>(*defaults, bookmarks);
    }

    // A new store on the same file, as after a restart.
    std::unique_ptr<WorkspaceService> restart() {
        // Assigning the pointer destroys the previous store, on which the earlier service was
        // built. After this, changes must go through the service returned here, and the tests only
        // read lists from the earlier one.
        defaults = std::make_unique<UserDefaults>(scratch.filePath("defaults.json"));
        return makeService();
    }

    static QStringList names(const QList<Workspace>& list) {
        QStringList result;
        for (const auto& w : list) result << w.name;
        return result;
    }
};

}  // namespace

TEST_F(WorkspaceServiceTest, FirstStartWritesEmptyLists) {
    auto service = makeService();
    EXPECT_TRUE(service->workspaces().isEmpty());
    EXPECT_TRUE(service->recentWorkspaces().isEmpty());
    EXPECT_EQ(service->currentWorkspace(), std::nullopt);
    // A list is stored as JSON text inside a string value, so an empty list is the text "[]" and
    // not a missing key.
    EXPECT_EQ(defaults->string(workspacesKey), QStringLiteral("[]"));
    EXPECT_EQ(defaults->string(recentKey), QStringLiteral("[]"));
    EXPECT_FALSE(defaults->contains(selectionKey));
}

TEST_F(WorkspaceServiceTest, AddSelectAndSurviveARestart) {
    auto service = makeService();
    QSignalSpy currentChanges(service.get(), &WorkspaceService::currentWorkspaceChanged);
    service->addOrSelectWorkspace(folder("alpha"));
    service->addOrSelectWorkspace(folder("beta"));
    EXPECT_EQ(names(service->workspaces()), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"beta", "alpha"}));
    ASSERT_TRUE(service->currentWorkspace());
    EXPECT_EQ(service->currentWorkspace()->name, QStringLiteral("beta"));
    // The id ends in a slash although folder() gave none, so the service brings folder URLs into
    // one form before using them as identity.
    EXPECT_TRUE(service->currentWorkspace()->id().endsWith("/repos/beta/"));
    // One signal for each add, as alpha and then beta became current.
    EXPECT_EQ(currentChanges.count(), 2);

    // Re-adding keeps the place, renews the bookmark, moves it to the front of
    // the recent list and makes it current.
    const Workspace alphaBefore = service->workspaces()[0];
    bookmarks->redirects.clear();
    service->addOrSelectWorkspace(folder("alpha"));
    EXPECT_EQ(names(service->workspaces()), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(service->currentWorkspace()->id(), alphaBefore.id());

    // Selecting a workspace that did not move changes only order and selection.
    const Workspace beta = service->workspaces()[1];
    // The returned URL is the folder to open. It equals the remembered path because the bookmark
    // still resolves to the same place.
    EXPECT_EQ(service->selectWorkspace(beta), beta.path);
    // Compares the whole record, so an unmoved folder must keep its bookmark and name as well as
    // its place.
    EXPECT_EQ(service->workspaces()[1], beta);
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"beta", "alpha"}));

    auto restarted = restart();
    EXPECT_EQ(restarted->workspaces(), service->workspaces());
    EXPECT_EQ(restarted->recentWorkspaces(), service->recentWorkspaces());
    EXPECT_EQ(restarted->currentWorkspace(), beta);
}

TEST_F(WorkspaceServiceTest, RecentListKeepsTheTwentyNewest) {
    auto service = makeService();
    // repo1 is the oldest of 21 entries and falls out, leaving repo21 down to repo2. The limit
    // holds for the recent list alone, so the workspaces still count 21.
    for (int i = 1; i <= 21; ++i) service->addOrSelectWorkspace(folder(QStringLiteral("repo%1").arg(i)));
    ASSERT_EQ(service->recentWorkspaces().size(), 20);
    EXPECT_EQ(service->recentWorkspaces().first().name, QStringLiteral("repo21"));
    EXPECT_EQ(service->recentWorkspaces().last().name, QStringLiteral("repo2"));
    EXPECT_EQ(service->workspaces().size(), 21);
    // The limit must hold for the stored list too, not just for the one in memory.
    EXPECT_EQ(restart()->recentWorkspaces().size(), 20);
}

TEST_F(WorkspaceServiceTest, SelectingAMovedFolderRefreshesTheWorkspace) {
    auto service = makeService();
    service->addOrSelectWorkspace(folder("old"));
    service->addOrSelectWorkspace(folder("other"));
    const Workspace old = service->workspaces()[0];
    const QUrl moved = folder("moved");
    // Keyed by the bookmark text as stored. The folder `old` still exists on disk, so it is the
    // bookmark and not the remembered path that decides where the workspace is.
    bookmarks->redirects[QString::fromUtf8(old.bookmark)] = moved;

    const QUrl opened = service->selectWorkspace(old);
    // folderURL() brings the expected URL into the service's own form; the plain URL from folder()
    // would lack the closing slash.
    EXPECT_EQ(opened, WorkspaceService::folderURL(moved));
    EXPECT_EQ(names(service->workspaces()), (QStringList{"other", "moved"}));  // appended at the end
    // The entry for `old` is replaced and not kept beside the new one: [other, old] becomes
    // [moved, other].
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"moved", "other"}));
    EXPECT_EQ(service->currentWorkspace()->name, QStringLiteral("moved"));
    // A new bookmark is made for the new place, so the next selection no longer depends on the old
    // one.
    EXPECT_EQ(service->currentWorkspace()->bookmark, WorkspaceService::folderURL(moved).toLocalFile().toUtf8());

    // Moving onto a folder already remembered overwrites that entry in place.
    service->addOrSelectWorkspace(folder("target"));
    service->addOrSelectWorkspace(folder("source"));
    const Workspace source = service->workspaces().last();
    // The list is [other, moved, target, source] at this point. Since source now resolves to
    // target, its own entry goes and target stays third, so no folder is listed twice.
    bookmarks->redirects[QString::fromUtf8(source.bookmark)] = folder("target");
    service->selectWorkspace(source);
    EXPECT_EQ(names(service->workspaces()), (QStringList{"other", "moved", "target"}));

    // A stale bookmark is renewed even when the folder is the same.
    const Workspace other = service->workspaces()[0];
    bookmarks->stale = true;
    Workspace withOldBookmark = other;
    withOldBookmark.bookmark = other.bookmark;  // resolves to the same folder
    service->selectWorkspace(withOldBookmark);
    EXPECT_EQ(service->workspaces()[0].id(), other.id());
}

TEST_F(WorkspaceServiceTest, SymbolicLinkToTheSameFolderChangesNothingButOrder) {
    auto service = makeService();
    service->addOrSelectWorkspace(folder("real"));
    service->addOrSelectWorkspace(folder("second"));
    const Workspace real = service->workspaces()[0];
    const QString link = scratch.filePath("link");
    ASSERT_TRUE(QFile::link(scratch.filePath("repos/real"), link));
    // The bookmark now resolves to a different path that leads to the same folder. Comparing path
    // texts alone would take this for a move.
    bookmarks->redirects[QString::fromUtf8(real.bookmark)] = QUrl::fromLocalFile(link);

    // The remembered path is returned, not the link, so the id stays the same and stored
    // references to it still match.
    EXPECT_EQ(service->selectWorkspace(real), real.path);
    EXPECT_EQ(service->workspaces()[0], real);
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"real", "second"}));
}

TEST_F(WorkspaceServiceTest, BookmarkFailuresChangeNothing) {
    auto service = makeService();
    service->addOrSelectWorkspace(folder("a"));
    const auto before = service->workspaces();
    bookmarks->failCreation = true;
    // The bookmark is made before anything is recorded. Otherwise `b` would stay behind in the
    // list without a way to resolve it.
    EXPECT_THROW(service->addOrSelectWorkspace(folder("b")), BookmarkError);
    Workspace broken = before[0];
    broken.bookmark = "broken";
    // The id still matches a known workspace; only its bookmark fails. The error reaches the
    // caller, and both list and selection stay as they were.
    EXPECT_THROW(service->selectWorkspace(broken), BookmarkError);
    EXPECT_EQ(service->workspaces(), before);
    EXPECT_EQ(service->currentWorkspace(), before[0]);
}

TEST_F(WorkspaceServiceTest, RemoveAndForget) {
    auto service = makeService();
    service->addOrSelectWorkspace(folder("a"));
    service->addOrSelectWorkspace(folder("b"));
    service->addOrSelectWorkspace(folder("c"));
    // The ids are taken up front because positions shift with each removal.
    const QString a = service->workspaces()[0].id();
    const QString b = service->workspaces()[1].id();
    const QString c = service->workspaces()[2].id();

    // Removing another workspace keeps the selection; a closed one stays recent.
    service->removeWorkspace(a);
    EXPECT_EQ(names(service->workspaces()), (QStringList{"b", "c"}));
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"c", "b", "a"}));
    // `c` was added last and is therefore current, so removing `a` must leave the stored selection
    // alone.
    EXPECT_EQ(defaults->string(selectionKey), c);

    // Removing the current one clears the selection and its key.
    service->removeWorkspace(c);
    EXPECT_EQ(service->currentWorkspace(), std::nullopt);
    EXPECT_FALSE(defaults->contains(selectionKey));

    // Removing an unknown id writes nothing.
    defaults->setString(workspacesKey, "sentinel");
    // If the service wrote its list for an id it does not know, the sentinel text would be
    // replaced.
    service->removeWorkspace("file:///nowhere/");
    EXPECT_EQ(defaults->string(workspacesKey), QStringLiteral("sentinel"));

    // A forgotten workspace leaves both lists.
    service->forgetWorkspace(b);
    // `a` and `c` were closed above, so `b` was the last one open. Unlike them, it also disappears
    // from the recent list, which goes from [c, b, a] to [c, a].
    EXPECT_TRUE(service->workspaces().isEmpty());
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"c", "a"}));

    auto restarted = restart();
    EXPECT_TRUE(restarted->workspaces().isEmpty());
    EXPECT_EQ(names(restarted->recentWorkspaces()), (QStringList{"c", "a"}));
}

TEST_F(WorkspaceServiceTest, StartUpDropsASelectionFoundOnlyInTheRecentList) {
    {
        auto service = makeService();
        service->addOrSelectWorkspace(folder("a"));
        // Closing `a` takes it out of the workspaces but leaves it in the recent list, which is
        // the state this test needs.
        service->removeWorkspace(service->workspaces()[0].id());
        service->addOrSelectWorkspace(folder("b"));
    }
    // Builds the id in the form the service uses, a folder URL fully encoded, so the selection
    // names `a` exactly and is not dropped just for being misspelt.
    const QString aId = WorkspaceService::folderURL(folder("a")).toString(QUrl::FullyEncoded);
    defaults->setString(selectionKey, aId);
    auto service = restart();
    EXPECT_EQ(service->currentWorkspace(), std::nullopt);
    EXPECT_FALSE(defaults->contains(selectionKey));
    // Only the selection is dropped. The recent entry for `a` stays.
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"b", "a"}));
}

// Two running programs on one settings file: each used to write its whole
// list, and the last one to save lost what the other had added.
TEST_F(WorkspaceServiceTest, TwoProgramsOnOneFileKeepEachOthersWorkspaces) {
    auto first = makeService();
    // A second store object on the same path has its own memory, as a second process would, so the
    // two can meet only through the file.
    UserDefaults otherDefaults(scratch.filePath("defaults.json"));
    WorkspaceService second(otherDefaults, bookmarks);

    first->addOrSelectWorkspace(folder("a"));
    second.addOrSelectWorkspace(folder("b"));
    first->addOrSelectWorkspace(folder("c"));
    // Closed in one of them: gone from the file, not brought back by the other.
    second.removeWorkspace(second.workspaces()[0].id());
    first->addOrSelectWorkspace(folder("d"));
    second.addOrSelectWorkspace(folder("e"));

    auto restarted = restart();
    // The last writer's own entries come first, then those it found in the file: e from `second`,
    // then a, c and d from `first`. `b` is missing because `second` closed it, and the later add
    // of `d` by `first` did not bring it back.
    EXPECT_EQ(names(restarted->workspaces()), (QStringList{"e", "a", "c", "d"}));
    // The same rule with the newest first: e and b from `second`, then d, c and a from `first`.
    // `b` is still here because closing a workspace does not forget it.
    EXPECT_EQ(names(restarted->recentWorkspaces()), (QStringList{"e", "b", "d", "c", "a"}));
}

TEST_F(WorkspaceServiceTest, AMissingRecentListStartsAsACopyOfTheWorkspaces) {
    {
        auto service = makeService();
        service->addOrSelectWorkspace(folder("a"));
        service->addOrSelectWorkspace(folder("b"));
    }
    // Leaves a settings file that has workspaces but no recent list.
    defaults->remove(recentKey);
    auto service = restart();
    // The copy keeps the order of the workspaces. A list built by use would read b, a.
    EXPECT_EQ(names(service->recentWorkspaces()), (QStringList{"a", "b"}));
    EXPECT_EQ(defaults->string(recentKey), defaults->string(workspacesKey));  // written at start
}

// One damaged record used to make the whole list undecodable, and start-up
// then wrote an empty list back, losing every remembered workspace.
TEST_F(WorkspaceServiceTest, ADamagedRecordCostsOnlyItselfAndIsNotOverwrittenAtStart) {
    {
        auto service = makeService();
        service->addOrSelectWorkspace(folder("a"));
        service->addOrSelectWorkspace(folder("b"));
    }
    // The list is a text within the settings file, so it has to be parsed on its own and turned
    // back into text before it is stored.
    QJsonArray stored = QJsonDocument::fromJson(defaults->string(workspacesKey)->toUtf8()).array();
    QJsonObject damaged = stored[0].toObject();
    // The JSON stays well formed and only one record lacks a field, so decoding has to fail for
    // that record and not for the whole list.
    damaged.remove("bookmark");
    stored[0] = damaged;
    const QString damagedText = QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    defaults->setString(workspacesKey, damagedText);

    auto service = restart();
    EXPECT_EQ(names(service->workspaces()), QStringList{"b"});
    // `b` was added last, so it was the stored selection, and its record is intact.
    EXPECT_EQ(service->currentWorkspace()->name, QStringLiteral("b"));
    EXPECT_EQ(defaults->string(workspacesKey), damagedText);  // left as stored

    // Text that is no list at all is not overwritten by the start either.
    defaults->setString(workspacesKey, "{not json");
    auto again = restart();
    EXPECT_TRUE(again->workspaces().isEmpty());
    EXPECT_EQ(defaults->string(workspacesKey), QStringLiteral("{not json"));

    // Once the user changes the list, it is written.
    again->addOrSelectWorkspace(folder("c"));
    // The unreadable text gave an empty list, so the first change stores just `c`. Nothing is
    // recovered from the old text at that point.
    EXPECT_EQ(names(restart()->workspaces()), QStringList{"c"});
}

}  // namespace workspace_service_tests
