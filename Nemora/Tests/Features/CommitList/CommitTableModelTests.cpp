// The commit table's model applies the view model's changes as row moves:
// a new commit is one inserted row, a changed chip one redrawn row, and only
// a reordering (or a change that does not fit) resets.
#include "Features/CommitList/CommitTableModel.h"

#include "Features/CommitList/CommitTableRowsChange.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace commit_table_model_tests {

using namespace nemora;

namespace {

// Every call allocates new commits, so rows from two calls share no pointers even where their ids
// agree. A comparison of two such lists can match rows by id but not by address.
std::vector<CommitTableRow> rowsOf(const std::vector<std::string>& ids) {
    std::vector<CommitTableRow> rows;
    for (const auto& id : ids) {
        auto commit = std::make_shared<kelvane::Commit>();
        commit->id = id;
        commit->title = "title " + id;
        rows.push_back(CommitTableRow{commit, {}, false});
    }
    return rows;
}

// Reads back the rows the model holds, so a test can check the contents apart from the signals
// that announced them.
std::vector<std::string> idsIn(const CommitTableModel& model) {
    std::vector<std::string> ids;
    for (const auto& row : model.rows()) ids.push_back(row.id());
    return ids;
}

// Counts signals, not rows: neighbouring rows put in together under one signal count once. Create
// it after the model has been given its first rows, or that reset is counted too.
struct Spies {
    explicit Spies(CommitTableModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged), resets(&model, &QAbstractItemModel::modelReset) {}
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy resets;
};

}  // namespace

TEST(CommitTableModelTest, AppliesChangesAsRowMovesAndResetsOnlyForAReorder) {
    struct Case {
        const char* label;
        std::vector<std::string> before;
        std::vector<std::string> after;
        int inserts;
        int removes;
        bool resets;
    };
    // The counts follow from separate places in the list. In the third case b goes, which is one
    // removal, while x at the front and y before d are apart, which makes two insertions. The
    // reordering expects no insertions or removals at all, just the reset.
    const std::vector<Case> cases{
        {"one new commit in front", {"b", "c", "d"}, {"a", "b", "c", "d"}, 1, 0, false},
        {"a commit taken out", {"a", "b", "c"}, {"a", "c"}, 0, 1, false},
        {"taken out and put in", {"a", "b", "c", "d"}, {"x", "a", "c", "y", "d"}, 2, 1, false},
        {"reordered", {"a", "b", "c"}, {"c", "a", "b"}, 0, 0, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        CommitTableModel model;
        const auto before = rowsOf(testCase.before);
        model.reset(before);
        Spies spies(model);
        const auto after = rowsOf(testCase.after);
        // The change is worked out from the same rows the model was just given. apply() takes the
        // complete new list along with the difference.
        model.apply(after, CommitTableRowsChange::between(before, after));
        // Checked for the reset case too: however the change is announced, the model has to end up
        // with exactly the new rows.
        EXPECT_EQ(idsIn(model), testCase.after);
        EXPECT_EQ(spies.inserted.count(), testCase.inserts);
        EXPECT_EQ(spies.removed.count(), testCase.removes);
        EXPECT_EQ(spies.resets.count(), testCase.resets ? 1 : 0);
    }
}

TEST(CommitTableModelTest, ARowWhoseChipsChangedIsRedrawnAlone) {
    CommitTableModel model;
    const auto before = rowsOf({"a", "b", "c"});
    model.reset(before);
    Spies spies(model);
    // A copy of the old rows, so ids and commits agree throughout and the chip added to row 1 is
    // the one difference.
    auto after = before;
    after[1].payload.refs.push_back(kelvane::GitRef("feature", "b", kelvane::RefType::localBranch));
    model.apply(after, CommitTableRowsChange::between(before, after));
    ASSERT_EQ(spies.changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index. Both on row
    // 1 means that neither neighbour is redrawn.
    EXPECT_EQ(spies.changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(spies.changed.at(0).at(1).value<QModelIndex>().row(), 1);
    // The signal alone is not enough; the model must also have stored the row with its new chip.
    EXPECT_EQ(model.row(1).payload.refs.size(), 1u);
    EXPECT_EQ(spies.resets.count(), 0);
}

TEST(CommitTableModelTest, AChangeThatDoesNotFitTheRowsHeldResets) {
    CommitTableModel model;
    model.reset(rowsOf({"a", "b"}));
    Spies spies(model);
    // Computed against rows this model never held.
    const auto other = rowsOf({"q", "r", "s"});
    // The change describes one row put in front of three, but the model holds two. Applying it as
    // a row move would leave a and b in the list, so the model has to take the new rows whole.
    const auto after = rowsOf({"p", "q", "r", "s"});
    model.apply(after, CommitTableRowsChange::between(other, after));
    EXPECT_EQ(idsIn(model), (std::vector<std::string>{"p", "q", "r", "s"}));
    EXPECT_EQ(spies.resets.count(), 1);
}

TEST(CommitTableModelTest, TheAuthorColumnComesAndGoesBetweenBranchesAndMessage) {
    CommitTableModel model;
    model.reset(rowsOf({"a"}));
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.columnKind(1), CommitTableModel::Column::message);
    QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
    // The new column goes in at index 1 and pushes the message from 1 to 2, so a column's index
    // says nothing lasting about its kind; columnKind() has to be asked.
    model.setShowsAvatars(true);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.columnKind(1), CommitTableModel::Column::avatar);
    EXPECT_EQ(model.columnKind(2), CommitTableModel::Column::message);
    EXPECT_EQ(inserted.count(), 1);
    // Setting the value it already has must change nothing, so the insertion count stays at 1.
    model.setShowsAvatars(true);
    EXPECT_EQ(inserted.count(), 1);
    model.setShowsAvatars(false);
    EXPECT_EQ(model.columnCount(), 2);
}

}  // namespace commit_table_model_tests
