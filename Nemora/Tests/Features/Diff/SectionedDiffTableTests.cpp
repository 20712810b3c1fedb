// One diff table on the offscreen platform: its rows and their heights, the
// header widgets, updates that keep or reset the model and the scroll, the
// text column width, the hover line button and the table's menu.
#include "Features/Diff/SectionedDiffTableView.h"

#include "Core/Services/FileOpening.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/HunkButtons.h"
#include "Features/Diff/SectionedDiffHunkHeader.h"
#include "Support/PaintedFill.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sectioned_diff_table_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::GitChangeType;
using kelvane::Segment;
using kelvane::WorkingTreeFile;
using LineType = DiffLine::LineType;
using Kind = SectionedDiffTableRow::Kind;
using Pane = SectionedDiffTablePane;

namespace {

// Drives one SectionedDiffTableView through the Table helper below. Hunks built by hand go through
// DiffRenderer into the view's inputs, and the helper's callbacks and opener record what the view
// asks for. Tests then read the model, the header sizes, the scroll bars and the overlaid widgets.
// Mouse moves and menus go straight to the coordinator, while button presses, clicks and keys are
// sent as real widget events. Table::show must run before rows can be hovered or clicked, and
// calling it again on the same Table exercises the update path.
DiffLine line(LineType type, const std::string& text) {
    DiffLine result;
    result.type = type;
    result.segments = std::vector<Segment>{Segment{0, text, false}};
    return result;
}

DiffHunk hunk(int id, std::string header, std::vector<DiffLine> lines) {
    DiffHunk result;
    result.id = id;
    result.header = std::move(header);
    result.lines = std::move(lines);
    return result;
}

// Hunk 0: context, removed, added, context. Hunk 1: removed, two added,
// context. Unified and split both give 4 rows per hunk (split never pairs a
// removed line with an added one), so every pane has 11 rows.
std::vector<DiffHunk> twoHunks(const std::string& lastText = "z") {
    return {hunk(0, "@@ -1,3 +1,3 @@ ",
                 {line(LineType::unchanged, "a"), line(LineType::removed, "b"), line(LineType::added, "B"),
                  line(LineType::unchanged, "c")}),
            hunk(1, "@@ -10,2 +10,3 @@ ",
                 {line(LineType::removed, "old1"), line(LineType::added, "new1"), line(LineType::added, "new2"),
                  line(LineType::unchanged, lastText)})};
}

std::vector<HunkRenderModel> render(const std::vector<DiffHunk>& hunks) {
    return DiffRenderer::buildRenderModels(hunks);
}

// The change goes in the third argument and the second stays empty; staged() fills them the other
// way round. That is the only difference between the two kinds of file here.
GitFile unstaged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::unstaged(WorkingTreeFile(path, std::nullopt, std::move(change)));
}

GitFile staged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::staged(WorkingTreeFile(path, std::move(change), std::nullopt));
}

GitFile committed(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::committed(CommittedFile(path, std::move(change)));
}

// Collects paths instead of starting programs. Repeated calls append, so a second unwanted call
// would show up in the comparison.
struct RecordingOpener : FileOpening {
    QStringList opened;
    QStringList revealed;
    void open(const QStringList& paths) override { opened << paths; }
    void reveal(const QStringList& paths) override { revealed << paths; }
};

// The parts of a line action worth checking, copied out of the callback's arguments so that they
// can be read after the call.
struct LineCall {
    std::optional<std::int64_t> hunkLineIndex;
    std::string prefix;
    int hunkID;
};

// A table in a window of its own, laid out at 600 × 400.
struct Table {
    explicit Table(Pane pane = Pane::unified, int width = 600, int height = 400)
        : view(pane, nullptr, true, &opener) {
        view.resize(width, height);
        // The window is shown and its events handled first, so that viewport sizes and row
        // positions are real when the tests read them.
        view.show();
        QCoreApplication::processEvents();
    }

    // Replaces the table's whole content. The default file is unstaged, so its lines can be acted
    // on; pass another file to change that.
    void show(std::vector<DiffHunk> hunks, std::optional<GitFile> file = unstaged("a.txt")) {
        SectionedDiffTableView::Inputs inputs;
        inputs.hunkModels = render(hunks);
        inputs.selectedFile = std::move(file);
        inputs.filePath = QStringLiteral("/repo/a.txt");
        inputs.lineAction = [this](const DiffLineModel& line, const DiffHunk& hunk) {
            calls.push_back({line.hunkLineIndex, line.prefix, hunk.id});
        };
        inputs.stageHunk = [this](const DiffHunk& hunk) { stagedHunks.push_back(hunk.id); };
        // Set withLineAction to false before calling show(), as it is read only here.
        if (!withLineAction) inputs.lineAction = nullptr;
        view.update(std::move(inputs));
        QCoreApplication::processEvents();
    }

    HoverTableView& table() { return view.table(); }
    SectionedDiffTableCoordinator& coordinator() { return view.coordinator(); }

    // The hunk headers laid over a row, in row order.
    std::vector<SectionedDiffHunkHeader*> visibleHeaders() {
        std::vector<SectionedDiffHunkHeader*> shown;
        // findChildren gives no row order, and it also returns headers that are hidden or assigned
        // to no row (a negative row). Those are dropped and the rest are sorted, so index 0 is the
        // topmost header.
        for (SectionedDiffHunkHeader* header : view.findChildren<SectionedDiffHunkHeader*>()) {
            if (header->row >= 0 && !header->isHidden()) shown.push_back(header);
        }
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->row < b->row; });
        return shown;
    }
    SectionedDiffTableModel& model() { return coordinator().model(); }

    std::vector<Kind> kinds() {
        std::vector<Kind> result;
        for (const auto& row : model().rows()) result.push_back(row.kind);
        return result;
    }

    // Moves the mouse over the middle of a row, as the table reports it.
    void hover(int row) {
        // The coordinator takes a position in the scrolled content, not in the viewport, so the
        // scroll value is added back. Row 2 of twoHunks() starts at 64 + 16 = 80, which makes y
        // 88; scrolled by 40 the row is at 40 in the viewport, and 40 + 8 + 40 is 88 again.
        const int y = table().rowViewportPosition(row) + model().rowHeight(row) / 2;
        coordinator().handleMouseMoved(QPointF(10, y + table().verticalScrollBar()->value()));
    }

    HoverActionButton& button() { return *coordinator().hoverButton().button(); }

    // Must stay ahead of view: the view is given this object's address while it is constructed,
    // and is destroyed before it.
    RecordingOpener opener;
    SectionedDiffTableView view;
    std::vector<LineCall> calls;
    std::vector<int> stagedHunks;
    bool withLineAction = true;
};

}  // namespace

TEST(SectionedDiffTableTest, RowsAndHeightsFollowTheHunksWithOnePaddingRowAtTheEnd) {
    Table t;
    t.show(twoHunks());
    EXPECT_EQ(t.kinds(), (std::vector<Kind>{Kind::hunk, Kind::line, Kind::line, Kind::line, Kind::line, Kind::hunk,
                                            Kind::line, Kind::line, Kind::line, Kind::line, Kind::bottomPadding}));
    const QHeaderView& heights = *t.table().verticalHeader();
    for (int row = 0; row < t.model().rowCount(); ++row) {
        const int expected = row == 0 || row == 5 ? 64 : row == 10 ? 200 : 16;
        EXPECT_EQ(heights.sectionSize(row), expected) << "row " << row;
    }
    EXPECT_EQ(t.table().columnSpan(0, 0), t.model().columnCount()) << "a header row spans the table";
    EXPECT_EQ(t.table().columnSpan(1, 0), 1);

    // Numbers, prefix and text of each kind of line in the unified pane.
    const auto cell = [&](int row, int column) { return t.model().index(row, column).data().toString(); };
    EXPECT_EQ(QStringList({cell(2, 0), cell(2, 1), cell(2, 2), cell(2, 4)}), QStringList({"2", "", "-", "b"}));
    EXPECT_EQ(QStringList({cell(3, 0), cell(3, 1), cell(3, 2), cell(3, 4)}), QStringList({"", "2", "+", "B"}));
    EXPECT_EQ(QStringList({cell(4, 0), cell(4, 1), cell(4, 2), cell(4, 4)}), QStringList({"3", "3", " ", "c"}));
    // Rows outside the table: line height, nothing to show.
    EXPECT_EQ(t.model().row(11), nullptr);
    EXPECT_EQ(t.model().rowHeight(-1), 16);
    // Row 0 exists but is a hunk header, so it has no line model.
    EXPECT_EQ(t.model().lineModel(0), nullptr);

    // Hunks gone: the one padding row, and a text column as wide as the view leaves.
    t.show({});
    EXPECT_EQ(t.kinds(), std::vector<Kind>{Kind::bottomPadding});
    EXPECT_EQ(heights.sectionSize(0), 200);
    const int textColumn = t.model().columnCount() - 1;
    // With no lines the column still keeps room for two characters, and otherwise takes what the
    // fixed columns leave of the viewport. One pixel of difference is allowed for rounding.
    EXPECT_NEAR(t.table().columnWidth(textColumn),
                std::max(t.table().viewport()->width() - fixedColumnsWidth(Pane::unified),
                         qCeil(2 * LineTableMetrics::charWidth())),
                1);
    EXPECT_TRUE(t.visibleHeaders().empty());
}

TEST(SectionedDiffTableTest, EachPaneShowsItsSideAndItsPartOfTheHeaders) {
    struct Case {
        Pane pane;
        std::vector<QString> numbers;  // the number column of rows 1 to 4
        std::vector<QString> texts;
        bool title;
        bool buttons;
    };
    // A removed and an added line keep separate rows in the split panes, so each pane has a blank
    // placeholder where the other has its line: row 3 on the left, row 2 on the right. Column 0
    // holds the old number in the left and unified panes and the new number in the right one.
    const std::vector<Case> cases{
        {Pane::splitLeft, {"1", "2", "", "3"}, {"a", "b", "", "c"}, true, false},
        {Pane::splitRight, {"1", "", "2", "3"}, {"a", "", "B", "c"}, false, true},
        {Pane::unified, {"1", "2", "", "3"}, {"a", "b", "B", "c"}, true, true},
    };
    for (const Case& c : cases) {
        Table t(c.pane);
        t.show(twoHunks());
        SCOPED_TRACE(static_cast<int>(c.pane));
        ASSERT_EQ(t.model().rowCount(), 11);
        // The number of columns depends on the pane, but the text is in the last one each time.
        const int text = t.model().columnCount() - 1;
        for (int row = 1; row <= 4; ++row) {
            EXPECT_EQ(t.model().index(row, 0).data().toString(), c.numbers[static_cast<std::size_t>(row - 1)]);
            EXPECT_EQ(t.model().index(row, text).data().toString(), c.texts[static_cast<std::size_t>(row - 1)]);
        }
        const auto headers = t.visibleHeaders();
        ASSERT_EQ(headers.size(), 2u) << "both hunks are in view";
        EXPECT_EQ(headers[0]->row, 0);
        EXPECT_EQ(headers[1]->row, 5);
        for (SectionedDiffHunkHeader* header : headers) {
            EXPECT_EQ(header->titleLabel()->isVisibleTo(header), c.title);
            EXPECT_EQ(header->buttons()->isVisibleTo(header), c.buttons);
            // Headers are widgets laid over the viewport, so their place is compared with the
            // row's viewport position and the full viewport width. The second header starts at 64
            // + 4 × 16 = 128, well inside the 400 pixel window.
            EXPECT_EQ(header->geometry(),
                      QRect(0, t.table().rowViewportPosition(header->row), t.table().viewport()->width(), 64));
        }
        if (c.title) {
            EXPECT_EQ(headers[1]->titleLabel()->text(), QStringLiteral("@@ -10,2 +10,3 @@ "));
        }
        if (c.buttons) {
            // Titles left, buttons right.
            EXPECT_GT(headers[0]->buttons()->geometry().left(), headers[0]->width() / 2);
        }
    }
}

TEST(SectionedDiffTableTest, SameCountUpdatesKeepModelAndScrollAnotherFileResetsOnlyX) {
    // The window is small so that both scroll bars have a range to move in.
    Table t(Pane::unified, 300, 120);
    std::vector<DiffHunk> many;
    // Alternates the two sample hunks and renumbers them, so that ids stay unique. Each of the six
    // gives a header and four lines.
    for (int i = 0; i < 6; ++i) many.push_back(twoHunks()[static_cast<std::size_t>(i % 2)]), many.back().id = i;
    // One very wide line, in the last hunk only, gives the table its horizontal range. It
    // disappears again when that hunk is removed below.
    many[5].lines.push_back(line(LineType::added, std::string(200, 'w')));
    t.show(many);
    QSignalSpy resets(&t.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&t.model(), &QAbstractItemModel::dataChanged);
    t.table().verticalScrollBar()->setValue(100);
    t.table().horizontalScrollBar()->setValue(50);
    // A scroll bar clamps values outside its range, so this makes sure the offsets were really
    // reached before later checks rely on them.
    ASSERT_EQ(t.table().verticalScrollBar()->value(), 100);
    ASSERT_EQ(t.table().horizontalScrollBar()->value(), 50);

    // A line changed in place: same count, no reset, rows in view repainted.
    auto edited = many;
    edited[0].lines[0] = line(LineType::unchanged, "edited");
    t.show(edited);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(t.model().index(1, 4).data().toString(), QStringLiteral("edited"));
    EXPECT_EQ(t.table().verticalScrollBar()->value(), 100);
    EXPECT_EQ(t.table().horizontalScrollBar()->value(), 50);

    // Another file with rows equal in number: x goes back, y stays.
    t.show(edited, staged("a.txt"));
    // The path is the same as before; going from unstaged to staged is enough to count as another
    // file.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(t.table().verticalScrollBar()->value(), 100);
    EXPECT_EQ(t.table().horizontalScrollBar()->value(), 0);

    // Another row count resets the model and the row heights follow.
    many.pop_back();
    t.show(many, staged("a.txt"));
    EXPECT_EQ(resets.count(), 1);
    // Five hunks of one header and four lines each, plus the padding row: 26 rows, with the second
    // header at row 5 and the padding at row 25.
    EXPECT_EQ(t.model().rowCount(), 5 * 5 + 1);
    EXPECT_EQ(t.table().verticalHeader()->sectionSize(5), 64);
    EXPECT_EQ(t.table().verticalHeader()->sectionSize(25), 200);

    // A same-count update that moves a header: the heights move with it.
    auto shifted = many;
    shifted[0].lines.pop_back();
    shifted[1].lines.push_back(line(LineType::unchanged, "moved"));
    // The first hunk loses a line and the second gains one, so the count stays at 26 and no reset
    // happens. Yet the second header moves from row 5 to row 4, and row 5 becomes a line. Heights
    // refreshed only on a reset would leave a header squeezed into 16 pixels.
    t.show(shifted, staged("a.txt"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(t.table().verticalHeader()->sectionSize(4), 64);
    EXPECT_EQ(t.table().verticalHeader()->sectionSize(5), 16);
}

TEST(SectionedDiffTableTest, WhenALineLeavesOrComesEveryRowKeepsItsKindsHeight) {
    Table t;
    t.show(twoHunks());
    // One line staged out of the first hunk moves the second header up a
    // row; a line back moves it down again. Each is a reset of the model.
    auto fewer = twoHunks();
    fewer[0].lines.pop_back();
    // The row counts run 10, 11, 10, 10. The last pass repeats the same hunks, so it covers an
    // update without a change in count right after those that change it.
    for (const auto& hunks : {fewer, twoHunks(), fewer, fewer}) {
        t.show(hunks);
        const QHeaderView& heights = *t.table().verticalHeader();
        for (int row = 0; row < t.model().rowCount(); ++row) {
            // Compares the height the view has applied with the one the model asks for, row by
            // row, as a height left over from the earlier layout would show up here.
            EXPECT_EQ(heights.sectionSize(row), t.model().rowHeight(row)) << "row " << row;
        }
    }
}

TEST(SectionedDiffTableTest, TheTextColumnFitsTheWidestLineWithTabsEveryEight) {
    Table t(Pane::unified, 200, 200);
    // "\tab\tc" takes 17 columns; the wider placeholder-free line wins.
    t.show({hunk(0, "@@ -1 +1 @@ ", {line(LineType::removed, "\tab\tc"), line(LineType::added, "short")})});
    // The first tab runs to column 8, "ab" to 10, the second tab to 16, and "c" makes 17.
    EXPECT_EQ(t.model().maxColumns(), 17);
    const int text = t.model().columnCount() - 1;
    // Two spare characters are added to the widest line. The window is only 200 wide, so the text
    // and not the free space decides the width.
    EXPECT_NEAR(t.table().columnWidth(text), qCeil(LineTableMetrics::charWidth() * (17 + 2)), 1);

    const std::string wide(120, 'x');
    t.show({hunk(0, "@@ -1 +1 @@ ", {line(LineType::added, "\t" + wide)})});
    // The tab takes 8 columns and the x's 120. With the two spare characters the column is 130
    // wide.
    EXPECT_EQ(t.model().maxColumns(), 128);
    EXPECT_NEAR(t.table().columnWidth(text), qCeil(LineTableMetrics::charWidth() * 130), 1);
}

TEST(SectionedDiffTableTest, TheHoverButtonShowsOnChangedLinesOfFilesWhoseLinesCanBeStaged) {
    struct Case {
        const char* name;
        std::optional<GitFile> file;
        bool lineAction;  // the view gives none for committed, untracked or no file
        int row;
        std::optional<QString> label;
    };
    // The label follows the file and not the line: an unstaged file offers "+" even on a removed
    // line, and a staged one "-" even on an added line. Row 7 is "new1", the first added line of
    // the second hunk.
    const std::vector<Case> cases{
        {"unstaged removed", unstaged("a.txt"), true, 2, "+"},
        {"unstaged added", unstaged("a.txt"), true, 3, "+"},
        {"staged removed", staged("a.txt"), true, 2, "-"},
        {"staged added", staged("a.txt"), true, 7, "-"},
        {"context", unstaged("a.txt"), true, 1, std::nullopt},
        {"header", unstaged("a.txt"), true, 0, std::nullopt},
        {"padding", unstaged("a.txt"), true, 10, std::nullopt},
        {"committed", committed("a.txt"), false, 2, std::nullopt},
        {"untracked", unstaged("a.txt", GitChangeType::untracked()), false, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        t.withLineAction = c.lineAction;
        t.show(twoHunks(), c.file);
        t.hover(c.row);
        EXPECT_EQ(!t.button().isHidden(), c.label.has_value());
        if (!c.label) continue;
        EXPECT_EQ(t.button().text(), *c.label);
        EXPECT_EQ(nemora::testing::paintedFill(t.button()), *c.label == "+" ? QColor(52, 199, 89) : QColor(255, 59, 48));
        const QRect rowRect(0, t.table().rowViewportPosition(c.row), 10, 16);
        // The button is 18 high on a 16 high row, so it sticks out by one pixel above and below.
        // For a row at 80, the centre is 87 in whole pixels, and 87 + 1 - 9 puts the top at 79.
        EXPECT_EQ(t.button().geometry(), QRect(0, rowRect.center().y() + 1 - 9, 18, 18));
    }

    // In the split layout the left pane offers its removed lines, the right one its added lines; placeholders nothing.
    Table left(Pane::splitLeft);
    left.show(twoHunks());
    left.hover(2);
    EXPECT_FALSE(left.button().isHidden());
    left.hover(3);
    EXPECT_TRUE(left.button().isHidden()) << "the placeholder beside an added line";
    Table right(Pane::splitRight);
    right.show(twoHunks());
    right.hover(3);
    EXPECT_FALSE(right.button().isHidden());
    right.hover(2);
    EXPECT_TRUE(right.button().isHidden());

    // Leaving the table hides it and forgets the row.
    Table t;
    t.show(twoHunks());
    t.hover(2);
    t.coordinator().handleMouseExited();
    EXPECT_TRUE(t.button().isHidden());
}

TEST(SectionedDiffTableTest, ClickingTheHoverButtonActsOnThatLineOfThatHunk) {
    Table t;
    t.show(twoHunks());
    t.hover(7);  // "+new1": line 1 of hunk 1
    // The press alone has to run the action; no release is sent.
    QTest::mousePress(&t.button(), Qt::LeftButton);
    t.hover(2);  // "-b": line 1 of hunk 0
    QTest::mousePress(&t.button(), Qt::LeftButton);
    ASSERT_EQ(t.calls.size(), 2u);
    EXPECT_EQ(t.calls[0].hunkID, 1);
    // Both clicked lines have index 1 within their hunk, so only the hunk id tells the two calls
    // apart. The index counts from 0 and leaves out the header row.
    EXPECT_EQ(t.calls[0].hunkLineIndex, 1);
    EXPECT_EQ(t.calls[0].prefix, "+");
    EXPECT_EQ(t.calls[1].hunkID, 0);
    EXPECT_EQ(t.calls[1].hunkLineIndex, 1);
    EXPECT_EQ(t.calls[1].prefix, "-");

    // The button follows scrolling: after a scroll it sits over the hovered row at its new place.
    Table small(Pane::unified, 300, 100);
    small.show(twoHunks());
    small.hover(7);
    small.table().verticalScrollBar()->setValue(40);
    // Row 7 starts at 208, below the 100 pixel window, and the hover is kept all the same.
    // Scrolling by 40 brings the row to 168 and the button, one pixel higher, to 167.
    EXPECT_EQ(small.button().geometry().top(), small.table().rowViewportPosition(7) - 1);
}

TEST(SectionedDiffTableTest, HunkButtonsRunTheirHunksAction) {
    Table t;
    t.show(twoHunks());
    const auto headers = t.visibleHeaders();
    ASSERT_EQ(headers.size(), 2u);
    const auto buttons = headers[1]->buttons()->buttonWidgets();
    ASSERT_EQ(buttons.size(), 2u);
    // Uses the second header, so that an action wired to the first hunk by mistake would record 0
    // instead of 1.
    EXPECT_TRUE(nemora::testing::clickThroughWindow(buttons[1]));  // stage
    EXPECT_EQ(t.stagedHunks, std::vector<int>{1});
}

TEST(SectionedDiffTableTest, TheMenuCopiesTheClickedHunksLinesExactly) {
    // Hunk 0 has "-b" "+B", hunk 1 "-old1" "+new1" "+new2"; a tab and spaces are kept.
    auto hunks = twoHunks();
    hunks[1].lines[1] = line(LineType::added, "\tnew1  ");
    struct Case {
        Pane pane;
        int row;
        int item;  // 0 removed, 1 added, 3 all
        QString copied;
    };
    // The pane limits what can be copied: for the first hunk "all" gives only "B" on the right,
    // and "added" gives nothing on the left. Context lines are left out of every result. A row of
    // -1 stands for a click below the rows.
    const std::vector<Case> cases{
        {Pane::unified, 0, 0, "b"},                        // header row: its hunk
        {Pane::unified, 2, 1, "B"},                        // a line row: its hunk
        {Pane::unified, 8, 3, "old1\n\tnew1  \nnew2"},     // all changes, in row order
        {Pane::unified, 10, 1, "B\n\tnew1  \nnew2"},       // padding row: every hunk
        {Pane::unified, -1, 0, "b\nold1"},                 // empty space: every hunk
        {Pane::splitLeft, 6, 1, ""},                       // the left pane has no added lines
        {Pane::splitRight, 0, 3, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pane " << static_cast<int>(c.pane) << " row " << c.row << " item "
                                        << c.item);
        Table t(c.pane);
        t.show(hunks);
        // Known text is put on the clipboard first. In the case that expects an empty string, this
        // shows that the menu item really replaced the contents rather than doing nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const auto items = t.coordinator().menuItems(c.row);
        // The item numbers in the cases are positions in this list, so its length and separators
        // are checked before one is triggered.
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items[2].kind, MenuItem::Kind::separator);
        EXPECT_EQ(items[4].kind, MenuItem::Kind::separator);
        ASSERT_TRUE(items[static_cast<std::size_t>(c.item)].trigger());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
}

TEST(SectionedDiffTableTest, TheMenuOpensAndRevealsTheFileThroughTheOpener) {
    Table t;
    t.show(twoHunks());
    const auto items = t.coordinator().menuItems(1);
    EXPECT_EQ(items[5].title.key, QStringLiteral("contextMenu.file.editExternal"));
    EXPECT_EQ(items[5].shortcut, (KeyboardShortcut{Qt::Key_E, Qt::ControlModifier}));
    EXPECT_EQ(items[6].shortcut, (KeyboardShortcut{Qt::Key_R, Qt::ControlModifier}));
    items[5].trigger();
    items[6].trigger();
    // The opener gets the full path that show() passes as filePath, not the relative path of the
    // selected file.
    EXPECT_EQ(t.opener.opened, QStringList{QStringLiteral("/repo/a.txt")});
    EXPECT_EQ(t.opener.revealed, QStringList{QStringLiteral("/repo/a.txt")});
}

TEST(SectionedDiffTableTest, HeadersStayOverTheVisibleAreaWhenScrolledSideways) {
    Table t(Pane::unified, 300, 300);
    auto hunks = twoHunks();
    // The long line is what makes the table wide enough to scroll by 200.
    hunks[0].lines.push_back(line(LineType::added, std::string(300, 'x')));
    t.show(hunks);
    t.table().horizontalScrollBar()->setValue(200);
    ASSERT_EQ(t.table().horizontalScrollBar()->value(), 200);
    for (SectionedDiffHunkHeader* header : t.visibleHeaders()) {
        // The position is relative to the viewport, so 0 means that the header did not move left
        // with the columns.
        EXPECT_EQ(header->geometry().left(), 0);
        EXPECT_EQ(header->width(), t.table().viewport()->width());
    }
}

// A 20,000-line diff opens and scrolls from top to bottom; the headers in
// view are always the header rows in view.
TEST(SectionedDiffTableTest, ALargeDiffOpensAndScrollsToTheEnd) {
    std::vector<DiffHunk> hunks;
    for (int h = 0; h < 100; ++h) {
        std::vector<DiffLine> lines;
        for (int i = 0; i < 200; ++i) {
            // In 200 lines this gives 67 unchanged, 67 removed and 66 added. That matches the
            // header text: 67 + 67 = 134 old lines and 67 + 66 = 133 new ones.
            const auto type = i % 3 == 0 ? LineType::unchanged : i % 3 == 1 ? LineType::removed : LineType::added;
            lines.push_back(line(type, "line " + std::to_string(h * 200 + i) + "\tvalue"));
        }
        const int start = h * 300 + 1;
        hunks.push_back(hunk(h, "@@ -" + std::to_string(start) + ",134 +" + std::to_string(start) + ",133 @@ ",
                             std::move(lines)));
    }
    Table t(Pane::unified, 800, 600);
    t.show(hunks);
    ASSERT_EQ(t.model().rowCount(), 100 * 201 + 1);
    QScrollBar& bar = *t.table().verticalScrollBar();
    // The range is counted in pixels: 6,400 for the headers, 320,000 for the lines and 200 for the
    // padding, less the visible height. A row left at a wrong height would change the sum.
    EXPECT_EQ(bar.maximum(), 100 * 64 + 20000 * 16 + 200 - t.table().viewport()->height());
    // The step must not be zero or the loop would never end; the maximum checked above keeps it
    // far from that.
    for (int position = 0; position <= bar.maximum(); position += bar.maximum() / 37) {
        bar.setValue(position);
        // Paints at once instead of waiting for the event loop, so every stop is really drawn.
        t.table().viewport()->repaint();
        const auto [first, last] = t.table().visibleRowRange();
        std::vector<int> headerRows;
        // The range includes its last row, and both ends must be rows of the model because the row
        // pointer is used unchecked.
        for (int row = first; row <= last; ++row) {
            if (t.model().row(row)->kind == Kind::hunk) headerRows.push_back(row);
        }
        std::vector<int> shown;
        for (auto* header : t.visibleHeaders()) shown.push_back(header->row);
        ASSERT_EQ(shown, headerRows) << "at " << position;
    }
    // The step is rounded down, so the loop may stop short of the end; this goes there explicitly.
    bar.setValue(bar.maximum());
    EXPECT_EQ(t.table().visibleRowRange().second, t.model().rowCount() - 1);
    EXPECT_FALSE(t.table().grab().isNull());
}

// A click gives the diff the keys of any table: Home and End, with or
// without Ctrl, go to the first and the last line.
TEST(SectionedDiffTableTest, HomeAndEndGoToTheFirstAndLastLineWithOrWithoutCtrl) {
    std::vector<DiffHunk> hunks;
    for (int h = 0; h < 20; ++h) {
        std::vector<DiffLine> lines;
        for (int i = 0; i < 30; ++i) lines.push_back(line(LineType::added, "line " + std::to_string(h * 30 + i)));
        hunks.push_back(hunk(h, "@@ -1,0 +" + std::to_string(h * 40 + 1) + ",30 @@ ", std::move(lines)));
    }
    Table t(Pane::unified, 600, 300);
    t.show(hunks);
    HoverTableView& table = t.table();
    QScrollBar& bar = *table.verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0);
    // Clicks at x 40, to the right of the 18 pixel hover button, so that the table itself gets the
    // click and the focus.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(40, table.viewport()->height() / 2));
    EXPECT_TRUE(table.hasFocus());
    // End comes before Home in each pair. The table starts at the top, where Home would pass
    // without having moved anything.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_End, Qt::NoModifier}, {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(&table, key, modifiers);
        EXPECT_EQ(bar.value(), key == Qt::Key_End ? bar.maximum() : 0) << key << " " << modifiers;
    }
}

}  // namespace sectioned_diff_table_tests
