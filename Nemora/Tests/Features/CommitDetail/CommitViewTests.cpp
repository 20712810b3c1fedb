// The commit detail pane as a user drives it: row clicks and the diff, the
// filter's keys, the row menus of a stash, the date texts of the header.
#include "Features/CommitDetail/CommitView.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/StashManager.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "Features/CommitDetail/CommitHeader.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Support/NamedChild.h"
#include "Support/RecordingFileOpener.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace commit_view_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::CommittedFiles;
using kelvane::GitChangeType;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// Sends mouse clicks and keys to the commit detail pane over a scripted engine, and checks the
// date texts of a header built alone. The pane's tests select a commit, wait for its rows, then
// act on the list or the filter field. Effects are read from the session's selection, which holds
// the file whose diff is open, from the recording opener and from the engine's call log. Tests
// that depend on focus or shortcuts first wait for the window to be active.
const std::vector<std::string> listed{"lib/Src/util.c", "lib/main.c", "src/main.c"};

struct Pane : nemora::testing::SessionWorld {
    nemora::testing::RecordingFileOpener opener;
    CommitViewModel model{session};
    std::unique_ptr<CommitView> view;

    Pane() {
        // Any id gets a commit that carries only that id, so a test can select a name without
        // preparing it.
        fake->on(&Protocol::getCommit).answers([](const std::string& id) {
            kelvane::Commit commit;
            commit.id = id;
            return std::optional<kelvane::Commit>(commit);
        });
        CommittedFiles files;
        // The paths are already in byte order, where the "S" of lib/Src comes before the "m" of
        // lib/main.c. The rows therefore appear in the order of the constant, and row numbers can
        // be used as its indexes.
        for (const auto& file : listed) files.insertOrAssign(file, CommittedFile(file, GitChangeType::modified()));
        fake->on(&Protocol::getCommittedFiles).returns(files);
        // A stash is read by another call than a commit; the same answer to both gives the same
        // rows either way.
        fake->on(&Protocol::getStashedFiles).returns(files);
        view = std::make_unique<CommitView>(model, session.selection(), opener);
        view->resize(400, 600);
        view->show();
        view->activateWindow();
    }
    ~Pane() {
        view.reset();
        session.shutdown();
    }

    bool select(const std::string& id) {
        session.selection().setSelectedCommitId(id);
        return processEventsUntil([&] {
            // Waits for rows as well as the id, so a click can follow at once. It does not wait
            // for the line counts, and would not succeed under a filter that matches nothing.
            return model.selectedCommit() && model.selectedCommit()->id == id && view->fileList().model()->rowCount() > 0;
        });
    }
    QListView& list() const { return view->fileList(); }
    // The rectangle is in viewport coordinates, which is why click() sends its events to the
    // viewport and not to the list.
    QPoint rowCentre(int row) const { return list().visualRect(list().model()->index(row, 0)).center(); }
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }
    std::optional<std::string> shownDiff() const {
        const auto& file = session.selection().selectedFile();
        // The id is the path with a suffix for the kind of change, as in "lib/main.c::committed".
        return file ? std::optional<std::string>(file->id()) : std::nullopt;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> result;
        const QAbstractItemModel& shown = *view->fileList().model();
        for (int row = 0; row < shown.rowCount(); ++row) {
            result.push_back(shown.index(row, 0).data(Qt::DisplayRole).toString().toStdString());
        }
        return result;
    }
};

}  // namespace

TEST(CommitViewTest, OneRowShowsItsDiffAndAMultiSelectionNone) {
    Pane p;
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.view.get()));
    ASSERT_TRUE(p.select("abc"));
    EXPECT_TRUE(nemora::testing::namedChild<QSplitter>(*p.view, QStringLiteral("commitDetailSplitter")).isVisible());

    p.click(0);
    EXPECT_EQ(p.shownDiff(), std::optional<std::string>("lib/Src/util.c::committed"));
    EXPECT_TRUE(nemora::testing::namedChild<QShortcut>(*p.view, QStringLiteral("openInEditorShortcut")).isEnabled());

    // A second row while the diff is open starts over.
    p.click(2, Qt::ShiftModifier);
    EXPECT_EQ(p.shownDiff(), std::nullopt);
    EXPECT_TRUE(p.view->selectedRows().empty());
    // The view's rows and the list's own selection are checked apart, since a highlighted row
    // could outlive the closed diff.
    EXPECT_TRUE(p.list().selectionModel()->selectedIndexes().isEmpty());

    // Select-all from nothing keeps every row, without a diff.
    p.list().setFocus();
    QTest::keyClick(&p.list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(p.view->selectedRows().size(), listed.size());
    EXPECT_EQ(p.shownDiff(), std::nullopt);

    // Ctrl+R reveals the selected files, in list order, and counts them.
    QTest::keyClick(&p.list(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(p.opener.revealed.size(), 1u);
    EXPECT_EQ(p.opener.revealed[0].size(), 3);
    // Only the ending is compared, because the path starts with the repository's folder.
    EXPECT_TRUE(p.opener.revealed[0][0].endsWith(QStringLiteral("/lib/Src/util.c")));
    // One reveal gives one event, not one for each of the three files.
    EXPECT_EQ(p.analytics.count(QStringLiteral("finder_reveal")), 1);

    // The diff closed elsewhere clears the rows.
    p.click(1);
    ASSERT_TRUE(p.shownDiff());
    // Set on the session, not through the pane, so the rows clear only if the view follows the
    // selection.
    p.session.selection().setSelectedFile(std::nullopt);
    EXPECT_TRUE(p.view->selectedRows().empty());
}

TEST(CommitViewTest, TheFilterOpensClosesAndMatchesAsTyped) {
    Pane p;
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.view.get()));
    ASSERT_TRUE(p.select("abc"));
    // The field is hidden and not destroyed when the filter closes, so this reference serves the
    // whole test.
    QLineEdit& field = *p.view->findChild<QLineEdit*>(QStringLiteral("filterField"));

    // Opened and left empty, Return closes it.
    QTest::mouseClick(p.view->findChild<PrimaryButton*>(QStringLiteral("searchButton")), Qt::LeftButton);
    EXPECT_TRUE(field.isVisible());
    EXPECT_TRUE(field.hasFocus());
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_FALSE(field.isVisible());

    // Typed into, Return keeps it open; the rows follow each key.
    p.view->toggleSearch();
    QTest::keyClicks(&field, QStringLiteral("SRC"));
    // Case is ignored: "SRC" finds lib/Src/util.c by its folder and src/main.c, but nothing in
    // lib/main.c.
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"lib/Src/util.c", "src/main.c"}));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(field.isVisible());

    // Nothing matches: the label shows while the field is open.
    QTest::keyClicks(&field, QStringLiteral("zzz"));
    // The keys were added to the text already there, so the filter is now "SRCzzz".
    EXPECT_TRUE(p.rows().empty());
    EXPECT_TRUE(p.view->findChild<QLabel*>(QStringLiteral("noFilesLabel"))->isVisible());

    // One Escape closes the filter and clears a selected row.
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("main"));
    // With "main" typed, row 0 is lib/main.c and no longer lib/Src/util.c.
    p.click(0);
    ASSERT_EQ(p.view->selectedRows().size(), 1u);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_FALSE(field.isVisible());
    EXPECT_TRUE(p.model.fileSearchQuery().isEmpty());
    EXPECT_TRUE(p.view->selectedRows().empty());
    EXPECT_EQ(p.shownDiff(), std::nullopt);
    EXPECT_FALSE(p.view->findChild<QLabel*>(QStringLiteral("noFilesLabel"))->isVisible());
    EXPECT_EQ(p.rows(), listed);

    // Another commit closes and empties the filter before its files arrive.
    p.view->toggleSearch();
    QTest::keyClicks(&field, QStringLiteral("lib"));
    // With the read held, the new commit cannot arrive, so the field below can only have been
    // closed by the change of selection itself.
    auto held = p.fake->hold(&Protocol::getCommit);
    p.session.selection().setSelectedCommitId(std::string("def"));
    EXPECT_FALSE(field.isVisible());
    EXPECT_TRUE(field.text().isEmpty());
    // Let go before the pane is torn down, so that the shutdown does not meet a read still held.
    held.release();
}

TEST(CommitViewTest, SelectedRowsOfAStashOfferOneApplyItemForTheVisibleOnes) {
    Pane p;
    const auto now = std::chrono::system_clock::now();
    p.fake->on(&Protocol::getStashes).returns({{"other", 0, "zero", now}, {"stash", 1, "one", now}});
    // Whether a commit is a stash is decided from the loaded list, so this must come before the
    // selection.
    waitForTask(p.session.context().stashManager().loadStashes());
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.view.get()));
    ASSERT_TRUE(p.select("stash"));

    // Ctrl-click after one click would close the diff and start over.
    p.list().setFocus();
    QTest::keyClick(&p.list(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(p.view->selectedRows().size(), 3u);
    // A filter hides one selected row: it is neither counted nor applied.
    p.model.setFileSearchQuery(QStringLiteral("lib"));
    // "lib" leaves lib/Src/util.c and lib/main.c; src/main.c is selected but hidden, so the item
    // counts 2 and not 3.
    ASSERT_EQ(p.rows().size(), 2u);
    auto items = p.view->contextMenuItems("lib/main.c");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title.key, QStringLiteral("commitDetail.applyStashFiles.title"));
    EXPECT_EQ(items[0].title.arguments, QStringList{QStringLiteral("2")});
    ASSERT_TRUE(items[0].trigger());
    // trigger() only starts the restore, so the log is read after the call has reached the engine.
    ASSERT_TRUE(p.fake->waitForCall(&Protocol::stashRestoreFiles));
    // The stash is named by its commit id, not by its position 1, and the paths follow the list's
    // order.
    EXPECT_EQ(p.fake->callLog().back(), "stashRestoreFiles(stash, [lib/Src/util.c, lib/main.c])");

    // An unselected row gets the committed-file menu, with its apply item first.
    p.model.setFileSearchQuery(QString());
    p.click(0);
    auto single = p.view->contextMenuItems("src/main.c");
    // More than one item tells this menu from the single count item of a multi-selection.
    ASSERT_GT(single.size(), 1u);
    EXPECT_EQ(single[0].title.key, QStringLiteral("contextMenu.committedFile.applyStashedFile"));
}

TEST(CommitViewTest, TheHeaderDatesAreRelativeWithAnExactUtcTooltip) {
    const QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    // From 14:07:09, three hours back is 11:07:09. The last case, 14 h 7 min 10 s back, is one
    // second before midnight, on the day before, yet reads "14 hours ago": the label goes by
    // elapsed time, not by the calendar day.
    const struct {
        qint64 secondsBefore;
        const char* shown;
        const char* tooltip;
    } cases[] = {
        {3 * 3600, "3 hours ago", "2024-03-05T11:07:09Z"},
        {24 * 3600, "yesterday", "2024-03-04T14:07:09Z"},
        {14 * 60 * 60 + 7 * 60 + 10, "14 hours ago", "2024-03-04T23:59:59Z"},
    };
    // Far from UTC, so a local-time slip would show.
    const QByteArray zone = qgetenv("TZ");
    // This zone is 14 hours ahead, so local time would turn the first tooltip's 11:07:09 on 5
    // March into 01:07:09 on the 6th.
    qputenv("TZ", "Pacific/Kiritimati");
    // Makes the C library take up the changed variable.
    tzset();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.shown);
        // The fixed clock keeps the relative texts the same on every run.
        CommitHeader header(nullptr, RelativeDateFormatter([now] { return now; }));
        kelvane::Commit commit;
        commit.id = "0123456789abcdef";
        commit.author.timestamp = static_cast<double>(now.toSecsSinceEpoch() - testCase.secondsBefore);
        header.setCommit(commit);
        // These checks are EXPECT and not ASSERT, so a failure does not leave the test before the
        // zone is put back.
        EXPECT_EQ(header.findChild<QLabel*>(QStringLiteral("dateLabel"))->text(), QString::fromLatin1(testCase.shown));
        EXPECT_EQ(header.findChild<QLabel*>(QStringLiteral("dateLabel"))->toolTip(),
                  QString::fromLatin1(testCase.tooltip));
        EXPECT_EQ(header.findChild<QPushButton*>(QStringLiteral("hashButton"))->text(), QStringLiteral("0123456"));
        // The header is never shown, so isVisible() would be false for any child. isVisibleTo()
        // asks whether the block would show along with the header; a commit without parents must
        // keep it hidden.
        EXPECT_FALSE(header.findChild<QWidget*>(QStringLiteral("parentBlock"))->isVisibleTo(&header));
    }
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed again and not set to an empty text.
    if (zone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", zone);
    }
    // Later tests in the same process then run in the zone they started with.
    tzset();
}

}  // namespace commit_view_tests
