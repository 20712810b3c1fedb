// The unified and split panes over the diff view model and the scripted
// engine: which line action each file gets, a staged line leaving both split
// panes, the split panes scrolling as one without echo, and reloads and the
// horizontal reset of one pane staying in that pane.
#include "Features/Diff/SectionedDiffView.h"

#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Diff/SectionedDiffTableView.h"
#include "Support/NamedChild.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sectioned_diff_view_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::GitChangeType;
using kelvane::Segment;
using kelvane::WorkingTreeFile;
using LineType = DiffLine::LineType;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

DiffLine line(LineType type, const std::string& text) {
    DiffLine result;
    result.type = type;
    result.segments = std::vector<Segment>{Segment{0, text, false}};
    return result;
}

// `count` hunks of 30 lines: context, removed and added in turn, each line
// long enough to scroll sideways.
std::vector<DiffHunk> hunks(int count, int linesPerHunk = 30) {
    std::vector<DiffHunk> result;
    for (int h = 0; h < count; ++h) {
        DiffHunk hunk;
        hunk.id = h;
        hunk.header = "@@ -" + std::to_string(h * 100 + 1) + ",20 +" + std::to_string(h * 100 + 1) + ",20 @@ ";
        for (int i = 0; i < linesPerHunk; ++i) {
            const auto type = i % 3 == 0 ? LineType::unchanged : i % 3 == 1 ? LineType::removed : LineType::added;
            hunk.lines.push_back(line(type, "line " + std::to_string(i) + std::string(150, '.')));
        }
        result.push_back(std::move(hunk));
    }
    return result;
}

GitFile unstaged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::unstaged(WorkingTreeFile(path, std::nullopt, std::move(change)));
}

GitFile staged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::staged(WorkingTreeFile(path, std::move(change), std::nullopt));
}

GitFile committed(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::committed(CommittedFile(path, std::move(change)));
}

struct World : nemora::testing::SessionWorld {
    DiffViewModel model{session};
    SectionedDiffView view{model, nullptr};

    World() {
        view.resize(800, 300);
        view.show();
        QCoreApplication::processEvents();
    }
    ~World() { session.shutdown(); }

    void open(const GitFile& file, std::vector<DiffHunk> diff) {
        if (file.kind() == GitFile::Case::staged) {
            fake->on(&Protocol::getStagedDiff).returns(diff);
        } else {
            fake->on(&Protocol::getUnstagedDiff).returns(diff);
        }
        model.setSelectedFile(file);
        waitForTask(model.hunksForSelectedFile(file));
        QCoreApplication::processEvents();
    }

    // The pane named "unifiedDiffTable", "leftDiffTable" or "rightDiffTable".
    SectionedDiffTableView& pane(const char* name) const {
        return nemora::testing::namedChild<SectionedDiffTableView>(view, QString::fromLatin1(name));
    }
    bool shows(const char* name) const {
        return view.findChild<SectionedDiffTableView*>(QString::fromLatin1(name)) != nullptr;
    }
};

// Moves the mouse over a row of a pane and clicks its hover button.
void clickLineButton(SectionedDiffTableView& pane, int row) {
    HoverTableView& table = pane.table();
    const int y = table.rowViewportPosition(row) + 8 + table.verticalScrollBar()->value();
    pane.coordinator().handleMouseMoved(QPointF(10, y));
    HoverActionButton* button = pane.coordinator().hoverButton().button();
    ASSERT_FALSE(button->isHidden()) << "row " << row << " offers no line action";
    QTest::mousePress(button, Qt::LeftButton);
}

}  // namespace

TEST(SectionedDiffViewTest, TheLineActionFollowsTheSelectedFile) {
    struct Case {
        const char* name;
        std::optional<GitFile> file;
        const char* operation;  // none: no line action
    };
    const std::vector<Case> cases{
        {"no file", std::nullopt, nullptr},
        {"committed", committed("a.txt"), nullptr},
        {"untracked", unstaged("a.txt", GitChangeType::untracked()), nullptr},
        {"unstaged", unstaged("a.txt"), "stage"},
        {"unstaged added", unstaged("a.txt", GitChangeType::added()), "stage"},
        {"staged", staged("a.txt"), "unstage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.fake->on(&Protocol::getUnstagedDiff).returns(hunks(1));
        w.fake->on(&Protocol::getStagedDiff).returns(hunks(1));
        w.model.setSelectedFile(c.file);
        if (c.file) waitForTask(w.model.hunksForSelectedFile(c.file));
        const auto action = w.view.lineAction();
        ASSERT_EQ(static_cast<bool>(action), c.operation != nullptr);
        if (!action) {
            EXPECT_TRUE(w.pane("unifiedDiffTable").coordinator().lineModels().empty() ||
                        !w.pane("unifiedDiffTable").coordinator().actionableLine(2));
            continue;
        }
        const auto first = w.model.hunkModels().at(0);
        action(first.unifiedDiffLines[1], first.hunk);
        const bool stage = std::string(c.operation) == "stage";
        EXPECT_TRUE(stage ? w.fake->waitForCall(&Protocol::stageLine, 1) : w.fake->waitForCall(&Protocol::unstageLine, 1));
        EXPECT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));
    }
}

TEST(SectionedDiffViewTest, AStagedLineLeavesBothSplitPanesAtOnce) {
    World w;
    w.view.setSplitView(true);
    w.open(unstaged("a.txt"), hunks(2, 6));
    SectionedDiffTableView& left = w.pane("leftDiffTable");
    SectionedDiffTableView& right = w.pane("rightDiffTable");
    const int rows = left.coordinator().rowCount();
    ASSERT_EQ(right.coordinator().rowCount(), rows);
    auto held = w.fake->hold(&Protocol::stageLine);

    // Row 3 of the right pane is the first added line, "line 2".
    ASSERT_EQ(right.coordinator().model().index(3, 3).data().toString().left(6), QStringLiteral("line 2"));
    clickLineButton(right, 3);
    EXPECT_EQ(left.coordinator().rowCount(), rows - 1);
    EXPECT_EQ(right.coordinator().rowCount(), rows - 1);
    EXPECT_NE(right.coordinator().model().index(3, 3).data().toString().left(6), QStringLiteral("line 2"));
    // What git shows once the line is staged, for a reload that may come
    // before or after the checks below.
    auto afterStage = hunks(2, 6);
    afterStage[0].lines.erase(afterStage[0].lines.begin() + 2);
    w.fake->on(&Protocol::getUnstagedDiff).returns(afterStage);
    held.release();
    EXPECT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));

    // Back to one table: rebuilt from the same hunks.
    w.view.setSplitView(false);
    ASSERT_TRUE(w.shows("unifiedDiffTable"));
    EXPECT_FALSE(w.shows("leftDiffTable"));
    EXPECT_FALSE(w.shows("rightDiffTable"));
    EXPECT_EQ(w.pane("unifiedDiffTable").coordinator().rowCount(), 1 + 2 * (1 + 6) - 1);
}

TEST(SectionedDiffViewTest, SplitPanesScrollTogetherBothWaysWithoutEcho) {
    World w;
    w.view.setSplitView(true);
    w.open(unstaged("a.txt"), hunks(4));
    HoverTableView& left = w.pane("leftDiffTable").table();
    HoverTableView& right = w.pane("rightDiffTable").table();
    ASSERT_GT(right.verticalScrollBar()->maximum(), 300);
    ASSERT_EQ(left.verticalScrollBar()->maximum(), right.verticalScrollBar()->maximum());
    ASSERT_GT(left.horizontalScrollBar()->maximum(), 100);
    QSignalSpy leftMoves(left.verticalScrollBar(), &QScrollBar::valueChanged);
    QSignalSpy rightMoves(right.verticalScrollBar(), &QScrollBar::valueChanged);

    // The right pane leads: the left follows once, the right is not moved back.
    right.verticalScrollBar()->setValue(300);
    EXPECT_EQ(left.verticalScrollBar()->value(), 300);
    EXPECT_EQ(leftMoves.count(), 1);
    EXPECT_EQ(rightMoves.count(), 1);

    // The left pane (no scroll bar of its own) leads too, sideways as well.
    left.verticalScrollBar()->setValue(120);
    left.horizontalScrollBar()->setValue(80);
    EXPECT_EQ(right.verticalScrollBar()->value(), 120);
    EXPECT_EQ(right.horizontalScrollBar()->value(), 80);
    EXPECT_EQ(rightMoves.count(), 2);
    EXPECT_EQ(leftMoves.count(), 2);
}

TEST(SectionedDiffViewTest, AReloadAndTheHorizontalResetOfOnePaneAreNotPassedOn) {
    World w;
    w.view.setSplitView(true);
    w.open(unstaged("a.txt"), hunks(4));
    SectionedDiffTableView& left = w.pane("leftDiffTable");
    SectionedDiffTableView& right = w.pane("rightDiffTable");
    // Halfway down: a reload that clamps the right pane would, if passed on,
    // send the left pane to the same fraction of its range, its end.
    ASSERT_GT(right.table().verticalScrollBar()->maximum(), 1500);
    right.table().verticalScrollBar()->setValue(1000);
    right.table().horizontalScrollBar()->setValue(60);
    const int leftY = left.table().verticalScrollBar()->value();
    ASSERT_EQ(leftY, 1000);
    ASSERT_EQ(left.table().horizontalScrollBar()->value(), 60);

    // The right pane alone reloads with fewer rows (its scroll clamps) and
    // for another file (its x goes back); the left pane stays where it was.
    SectionedDiffTableView::Inputs inputs;
    inputs.hunkModels = DiffRenderer::buildRenderModels(hunks(2));
    inputs.selectedFile = staged("a.txt");
    right.update(std::move(inputs));
    QCoreApplication::processEvents();
    EXPECT_LT(right.table().verticalScrollBar()->value(), leftY);
    EXPECT_EQ(right.table().horizontalScrollBar()->value(), 0);
    EXPECT_EQ(left.table().verticalScrollBar()->value(), leftY);
    EXPECT_EQ(left.table().horizontalScrollBar()->value(), 60);
}

}  // namespace sectioned_diff_view_tests
