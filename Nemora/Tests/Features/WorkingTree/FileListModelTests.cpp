/*
 * Checks how a FileListModel turns sets of row ids into view rows and into files. One list of four
 * rows is asked with id sets of different sizes, through selection() and through filesIn(), first
 * before and then after a single row() lookup. A second setFiles() on the same model then has to
 * make every lookup here answer from the new list alone.
 */
#include "Features/WorkingTree/FileListModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace file_list_model_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::GitChangeType;
using kelvane::WorkingTreeFile;

namespace {

std::vector<std::string> idsOf(const std::vector<GitFile>& files) {
    std::vector<std::string> ids;
    for (const auto& file : files) ids.push_back(file.id());
    return ids;
}

std::vector<int> selectedRows(const FileListModel& model, const FileListModel::RowSet& ids) {
    std::vector<int> rows;
    for (const QModelIndex& index : model.selection(ids).indexes()) rows.push_back(index.row());
    // Sorted so that the comparison does not hang on the order in which the selection keeps its
    // ranges.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// One or two ids are found by a scan, more through the table of ids, which a
// new list makes again: all three find the same rows.
TEST(FileListModelTest, RowsOfIdsAreFoundAlikeByScanAndByTableAndFollowANewList) {
    // One path with two kinds of change gives two rows, told apart by the id's suffix:
    // m.txt::unstaged at row 0 and m.txt::staged at row 2.
    const WorkingTreeFile both("m.txt", GitChangeType::modified(), GitChangeType::modified());
    FileListModel model;
    model.setFiles({GitFile::unstaged(both), GitFile::committed(CommittedFile("a.txt", GitChangeType::added())),
                    GitFile::staged(both), GitFile::committed(CommittedFile("m.txt", GitChangeType::deleted()))});
    // An unknown id is skipped without spoiling the others, and a bare path such as m.txt is no
    // id, so it matches nothing.
    const struct {
        FileListModel::RowSet ids;
        std::vector<int> rows;
    } cases[] = {
        {{"m.txt::staged"}, {2}},
        {{"m.txt::committed", "nothing::staged"}, {3}},
        {{"m.txt::unstaged", "a.txt::committed", "m.txt::staged"}, {0, 1, 2}},
        {{"m.txt"}, {}},
    };
    for (const bool tableMade : {false, true}) {
        if (tableMade) {
            EXPECT_EQ(model.row("a.txt::committed"), 1);
        }
        for (const auto& testCase : cases) {
            EXPECT_EQ(selectedRows(model, testCase.ids), testCase.rows) << tableMade;
            std::vector<std::string> expected;
            for (int row : testCase.rows) expected.push_back(model.file(row)->id());
            EXPECT_EQ(idsOf(model.filesIn(testCase.ids)), expected) << tableMade;
        }
    }

    model.setFiles({GitFile::staged(both), GitFile::committed(CommittedFile("a.txt", GitChangeType::added()))});
    EXPECT_EQ(model.row("a.txt::committed"), 1);
    // This id stood at row 0 of the old list, so -1 shows that no stale entry is left.
    EXPECT_EQ(model.row("m.txt::unstaged"), -1);
    EXPECT_EQ(selectedRows(model, {"m.txt::staged", "m.txt::unstaged", "a.txt::committed"}), (std::vector<int>{0, 1}));
}

}  // namespace file_list_model_tests
