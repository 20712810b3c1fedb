// The sidebar's tree as Qt's views see it: every search keeps the model
// consistent (Qt's own model checker watches each change), a group's
// branches move with inserts and removes rather than a reset, and the rows
// under a group are what the grouping says.
#include "Features/Sidebar/SidebarTreeModel.h"

#include "Features/Sidebar/SidebarWorld.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sidebar_tree_model_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::RefType;
using Kind = SidebarRow::Kind;

namespace {

// Warnings of the model checker, gathered while a test runs.
QStringList* checkerWarnings = nullptr;

// Qt takes a plain function as message handler, so the list to fill is reached through the global
// pointer. Messages of other categories and debug output are dropped, not passed on, while this
// handler is installed.
void gatherWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (checkerWarnings && type != QtDebugMsg && QByteArray(context.category) == "qt.modeltest") {
        checkerWarnings->append(message);
    }
}

// The tree refers to the view model, so it is declared after it and destroyed before it. Only one
// scene may be alive at a time, because the warnings are gathered through a single global pointer.
struct TreeScene : SidebarWorld {
    std::unique_ptr<SidebarViewModel> model;
    std::unique_ptr<SidebarTreeModel> tree;
    QStringList warnings;
    QtMessageHandler previousHandler = nullptr;

    TreeScene() {
        // The feature branches are given out of order, cup after dog, so the sorted lists in the
        // tests show that the grouping did the sorting. fix/x has no sibling and therefore forms
        // no group.
        refs({"main", "feature/cat", "feature/cow", "feature/dog", "feature/cup", "fix/x"}, RefType::localBranch);
        refs({"origin/main", "origin/feature/cat", "origin/feature/dog"}, RefType::remoteBranch);
        refs({"v1", "v2"}, RefType::tag);
        // The refs are loaded before the model is made, so model and tree start from a filled
        // repository.
        repo.load();
        model = makeModel();
        tree = std::make_unique<SidebarTreeModel>(*model);
        checkerWarnings = &warnings;
        previousHandler = qInstallMessageHandler(gatherWarnings);
    }
    ~TreeScene() {
        // The old handler returns first, so nothing can reach gatherWarnings once its list is
        // gone.
        qInstallMessageHandler(previousHandler);
        checkerWarnings = nullptr;
    }

    void search(const QString& text) {
        // The model gets the query first, then the tree is told what kind of search it is. The
        // first flag is true only when there is text besides spaces, the second only when the text
        // is truly empty; a query of spaces gives false for both.
        model->setSearchQuery(text);
        tree->setSearchState(!text.trimmed().isEmpty(), text.isEmpty());
    }
    // Looks through the direct children only and returns an invalid index when none has the title,
    // which the tests use to see that a group is absent.
    QModelIndex child(const QModelIndex& parent, const QString& title) {
        for (int r = 0; r < tree->rowCount(parent); ++r) {
            const QModelIndex index = tree->index(r, 0, parent);
            if (tree->row(index)->title == title) return index;
        }
        return {};
    }
    // Starts at the local section, because the remote branches contain a feature group as well.
    QModelIndex localGroup(const QString& title) { return child(tree->sectionIndex(SidebarSection::local), title); }
    QStringList titlesUnder(const QModelIndex& parent) {
        QStringList titles;
        for (int r = 0; r < tree->rowCount(parent); ++r) titles.append(tree->row(tree->index(r, 0, parent))->title);
        return titles;
    }
};

TEST(SidebarTreeModelTest, EverySearchKeepsTheTreeConsistentAndGroupsHoldTheirBranches) {
    TreeScene s;
    // In warning mode the checker logs what it finds and the test goes on, so problems from all
    // steps are collected. It is declared after the scene and so destroyed before the tree it
    // watches.
    QAbstractItemModelTester checker(s.tree.get(), QAbstractItemModelTester::FailureReportingMode::Warning);

    struct Step {
        const char* query;
        QStringList featureLeaves;  // empty: no feature group in the local section
    };
    // The query is matched against the whole name: "feature" keeps all four branches, while "o"
    // leaves cow and dog. Going back and forth between narrow, empty and full results makes the
    // group vanish and return.
    const Step steps[] = {
        {"", {"cat", "cow", "cup", "dog"}},
        {"c", {"cat", "cow", "cup"}},
        {"co", {}},  // a lone match keeps its whole name
        {"feature", {"cat", "cow", "cup", "dog"}},
        {"zzz", {}},
        {"o", {"cow", "dog"}},
        {"", {"cat", "cow", "cup", "dog"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.query);
        s.search(QString::fromLatin1(step.query));
        const QModelIndex group = s.localGroup(QStringLiteral("feature"));
        // The empty list doubles as the mark for "no group", so both directions are checked: a
        // group that should be there and one that should not.
        EXPECT_EQ(group.isValid(), !step.featureLeaves.isEmpty());
        if (!group.isValid()) continue;
        EXPECT_EQ(s.tree->row(group)->kind, Kind::branchGroup);
        EXPECT_EQ(s.titlesUnder(group), step.featureLeaves);
        for (int r = 0; r < s.tree->rowCount(group); ++r) {
            const QModelIndex leaf = s.tree->index(r, 0, group);
            // index() and parent() have to agree with each other, since Qt's views walk the tree
            // through both.
            EXPECT_EQ(leaf.parent(), group);
            EXPECT_TRUE(leaf.data(SidebarTreeModel::isNestedRole).toBool());
            EXPECT_EQ(s.tree->rowCount(leaf), 0);
            EXPECT_EQ(s.tree->row(leaf)->kind, Kind::branch);
        }
        EXPECT_FALSE(group.data(SidebarTreeModel::isNestedRole).toBool());
    }
    // Read after the last step, so it covers the changes of every search.
    EXPECT_TRUE(s.warnings.isEmpty()) << s.warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(SidebarTreeModelTest, NarrowingAndWideningMoveAGroupsBranchesWithoutAReset) {
    TreeScene s;
    // The spy is created after the scene is built, so only resets caused by the searches are
    // counted.
    QSignalSpy resets(s.tree.get(), &QAbstractItemModel::modelReset);
    // A persistent index follows its row through inserts and removes but is made invalid by a
    // reset. In the full list cat, cow, cup, dog it starts at row 3.
    const QPersistentModelIndex dog = s.child(s.localGroup(QStringLiteral("feature")), QStringLiteral("dog"));
    ASSERT_TRUE(dog.isValid());
    EXPECT_EQ(dog.row(), 3);

    // "o" drops cat and cup, so dog moves up from row 3 to row 1 while the index still points at
    // it.
    s.search(QStringLiteral("o"));
    ASSERT_TRUE(dog.isValid());
    EXPECT_EQ(dog.row(), 1);
    EXPECT_EQ(s.tree->row(dog)->title, QStringLiteral("dog"));

    s.search(QString());
    ASSERT_TRUE(dog.isValid());
    EXPECT_EQ(dog.row(), 3);
    // The id is the full branch name even though the title is shortened to the part after the
    // prefix.
    EXPECT_EQ(s.tree->row(dog)->id, QStringLiteral("feature/dog"));
    EXPECT_EQ(resets.count(), 0);
}

}  // namespace

}  // namespace sidebar_tree_model_tests
