// The line tables as the window shows them: the diff view (unified, split
// left and right) and the conflict editor's panes laid right of a 600 px
// sidebar, rendered through the window. Every visible character of every
// run has ink on its own columns, highlighted or not, on short lines and on
// lines of 3,000 columns, at the start of the lines and scrolled to their
// end; a word highlight covers its run's columns and no others.
#include "App/Shell/GitWindowWorld.h"

#include "App/Shell/AppearanceController.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "DesignSystem/Components/PaneDivider.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineColumnWindow.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "Features/Conflict/View/ConflictCompareView.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include "Features/Conflict/View/ConflictOutputView.h"
#include "Features/Conflict/View/ConflictPaneModel.h"
#include "Features/Conflict/View/ConflictSideToggleBar.h"
#include "Features/Conflict/View/ConflictView.h"
#include "Features/Diff/DiffOverlay.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/SectionedDiffTableDelegate.h"
#include "Features/Diff/SectionedDiffTableModel.h"
#include "Features/Diff/SectionedDiffTableView.h"
#include "Features/Diff/SectionedDiffView.h"
#include "Support/NamedChild.h"
#include "Support/WindowClick.h"
#include "Support/FakeGitRepository.h"

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace line_tables_in_window_git_tests {

using namespace nemora;
using namespace nemora::testing;

namespace {

// Long enough that a table row runs far past the window's right edge: words() fills it with 500
// six-column words. The first test asserts at compile time that it exceeds
// LineColumnWindow::longLineLength, so lowering it can stop the build.
constexpr int longColumns = 3000;

// "w0000 w0001 …" up to `columns` columns, word `changed` replaced by `word`.
std::string words(int columns, int changed = -1, const std::string& word = {}) {
    // Needs `columns` to be at least 1, because back() below is undefined on an empty string.
    std::string line;
    for (int n = 0; static_cast<int>(line.size()) < columns; ++n) {
        // Adding 10000 and dropping the leading 1 pads the number to four digits: n = 7 gives
        // "10007", then "w0007". Each plain word thus takes six columns with its space; a
        // replacement of another length shifts the words after it.
        std::string next = n == changed ? word : "w" + std::to_string(10000 + n).substr(1);
        line += next + " ";
    }
    // The loop may overshoot. With the six-letter "CHANGE" as word 3, the text reaches 3,001
    // characters and is cut back to 3,000.
    line.resize(static_cast<std::size_t>(columns));
    // The cut often leaves a space at the end. A visible last letter gives Probe ink to look for
    // in the line's very last column.
    line.back() = 'z';
    return line;
}

// A stretch of a line's text that is wholly highlighted or wholly not. Runs follow each other
// without gaps, so a run's first column is the total length of those before it.
struct Run {
    QString text;
    bool highlighted = false;
};

// One row of a table as the test expects it drawn.
struct ExpectedRow {
    int row = -1;
    std::vector<Run> runs;
};

// Where a table's characters are and what the window's picture shows there.
class Probe {
public:
    // The picture is taken here, once, while positions are read from the live table later. The
    // table must therefore be scrolled and settled before a Probe is built, and must not move
    // while it is in use.
    Probe(QWidget& window, HoverTableView& table, qreal textInset)
        : window_(window), table_(table), textInset_(textInset), picture_(window.grab().toImage()) {}

    // Faults found on `row`, one line each.
    QStringList check(const ExpectedRow& expected, int& checkedCharacters, int& checkedHighlights) const {
        QStringList faults;
        QWidget* viewport = table_.viewport();
        // Both kinds of table keep their text in the last column; whatever stands before it, such
        // as line numbers, is not checked.
        const int textColumn = table_.model()->columnCount() - 1;
        const qreal width = LineTableMetrics::charWidth();
        // Goes negative once the table is scrolled right, so columns scrolled out of view get
        // positions left of the viewport and are skipped below.
        const qreal textLeft = table_.columnViewportPosition(textColumn) + textInset_;
        const int top = table_.rowViewportPosition(expected.row);
        const int height = table_.rowHeight();
        // A row cut off at the top or bottom yields no faults and adds nothing to the counters.
        // That is why checkTable also demands a minimum number of checked characters.
        if (top < 0 || top + height > viewport->height()) return faults;
        // Where the text may start to show: the text column's own left edge, or the viewport's
        // edge once that column has scrolled past it.
        const int visibleLeft = std::max(0, table_.columnViewportPosition(textColumn));
        // The top line of a row holds no glyph: only the row's and a highlight's colours.
        std::set<QRgb> plain;
        std::set<QRgb> highlighted;
        int column = 0;
        auto visit = [&](QChar character, bool isHighlighted) {
            // Stays a pixel inside the character's cell on both sides so that a neighbour's edge
            // is not taken for this character's ink. With textLeft 10 and width 7.2, column 1
            // spans 17.2 to 24.4 and pixels 19 to 23 are examined.
            const int left = qCeil(textLeft + column * width) + 1;
            const int right = qFloor(textLeft + (column + 1) * width) - 1;
            // Counts before the early returns, so skipped characters still move the position on;
            // the fault text below subtracts 1 to name the column just visited.
            ++column;
            if (left < visibleLeft || right >= viewport->width()) return;
            const QPoint centre((left + right) / 2, top + height / 2);
            if (window_.childAt(viewport->mapTo(&window_, centre)) != viewport) return;  // under another widget
            (isHighlighted ? highlighted : plain).insert(pixel(centre.x(), top));
            // Spaces inside a highlight count too, since the colour is sampled before spaces are
            // dropped; only the ink test needs a visible character.
            if (isHighlighted) ++checkedHighlights;
            if (character.isSpace()) return;
            ++checkedCharacters;
            // Leaves out two pixels at the row's top and bottom, so that a line or edge drawn
            // there does not pass for a glyph.
            if (!inked(left, right, top + 2, top + height - 2)) {
                faults << QStringLiteral("row %1 column %2 ('%3') has no ink")
                              .arg(expected.row)
                              .arg(column - 1)
                              .arg(character);
            }
        };
        // Walks the runs in order from column 0, visiting off-screen characters as well, because
        // `column` is the only record of where the next run begins.
        for (const Run& run : expected.runs) {
            for (QChar character : run.text) visit(character, run.highlighted);
        }
        // Past the line's end, the row's colour.
        for (int end = column + 8; column < end;) visit(u' ', false);
        // One colour is expected over all unhighlighted columns. A second one means that a
        // highlight covers columns outside its run or that part of the row's fill is missing.
        if (plain.size() > 1) {
            faults << QStringLiteral("row %1: unhighlighted columns in %2 colours").arg(expected.row).arg(plain.size());
        }
        // A second colour here means that the highlight misses some of its own run's columns.
        if (highlighted.size() > 1) {
            faults << QStringLiteral("row %1: highlighted columns in %2 colours").arg(expected.row).arg(highlighted.size());
        }
        // Each set normally holds one colour, so comparing the first entries tells whether the
        // highlight differs from the row. With no column of one kind in view there is nothing to
        // compare.
        if (!plain.empty() && !highlighted.empty() && *plain.begin() == *highlighted.begin()) {
            faults << QStringLiteral("row %1: the highlight is not drawn").arg(expected.row);
        }
        return faults;
    }

private:
    QRgb pixel(int x, int y) const {
        // Turns viewport coordinates into window coordinates and then into the picture's physical
        // pixels. At a device pixel ratio of 2, window point (10, 5) is read at (20, 10).
        const QPoint at = table_.viewport()->mapTo(&window_, QPoint(x, y)) * picture_.devicePixelRatio();
        return picture_.pixel(at);
    }

    // Some pixel column in [left, right] changes colour between `from` and `to`:
    // a glyph, never a fill (fills take the row's whole height).
    bool inked(int left, int right, int from, int to) const {
        // Compares down each pixel column rather than across, because a highlight's edge changes
        // colour sideways but not downwards. `to` is exclusive, and an empty range counts as no
        // ink.
        for (int x = left; x <= right; ++x) {
            const QRgb first = pixel(x, from);
            for (int y = from + 1; y < to; ++y) {
                if (pixel(x, y) != first) return true;
            }
        }
        return false;
    }

    QWidget& window_;
    HoverTableView& table_;
    qreal textInset_;
    QImage picture_;
};

// Checks every row in view of `table` given by `expect`, at the left edge and
// scrolled to the far right, expecting highlighted columns in view where
// `highlights` says.
enum class Highlights { none, atStart, atBothEnds };

// Returns void because the ASSERT macros need it; a failed one leaves only this function and the
// calling test goes on. `expect` is a callback so that the rows in view are read again after each
// scroll.
void checkTable(QWidget& window, HoverTableView& table, qreal textInset,
                const std::function<std::vector<ExpectedRow>()>& expect, const char* name, Highlights highlights) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(table.isVisible());
    // Guards the setup: a pane that began further left would not exercise drawing at a large
    // offset inside the window.
    ASSERT_GT(table.viewport()->mapTo(&window, QPoint(0, 0)).x(), GitWindowWorld::sidebarWidth)
        << "the pane sits right of the sidebar";
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "scrolled to the end" : "at the start");
        QScrollBar* bar = table.horizontalScrollBar();
        // When the lines fit, maximum() is 0 and both passes look at the same position.
        bar->setValue(atEnd ? bar->maximum() : 0);
        drainEvents();
        // Built only after the scroll has been processed, since its constructor grabs the picture.
        const Probe probe(window, table, textInset);
        int characters = 0;
        int highlightedColumns = 0;
        QStringList faults;
        for (const ExpectedRow& row : expect()) faults << probe.check(row, characters, highlightedColumns);
        // Lists at most twelve faults, because one undrawn line can produce a fault for each of
        // its visible characters.
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults, the first:\n"
                                      << faults.mid(0, 12).join(QLatin1Char('\n')).toStdString();
        // Without a minimum, a table whose rows were all clipped, covered or empty would pass with
        // no faults.
        EXPECT_GT(characters, 30) << "characters in view were checked";
        // Highlights are demanded at the far end only for atBothEnds; for atStart, short
        // highlighted lines may have scrolled out of view by then.
        if (highlights == Highlights::atBothEnds || (highlights == Highlights::atStart && !atEnd)) {
            EXPECT_GT(highlightedColumns, 0) << "highlighted columns in view were checked";
        }
    }
    // Leaves the table at its left edge for whatever the test does next.
    table.horizontalScrollBar()->setValue(0);
}

std::vector<ExpectedRow> diffRows(const SectionedDiffTableView& view) {
    std::vector<ExpectedRow> rows;
    const SectionedDiffTableModel& model = view.coordinator().model();
    // Only rows in view are collected, since the picture shows no others. A range of -1 to -1
    // becomes a loop from 0 to -1 and yields no rows.
    const auto [first, last] = view.table().visibleRowRange();
    for (int row = std::max(first, 0); row <= last; ++row) {
        const DiffLineModel* line = model.lineModel(row);
        // Rows without a line model and placeholder rows are not expected to show a line's text,
        // so they are left out instead of being checked as empty.
        if (!line || line->isPlaceholder) continue;
        ExpectedRow expected{row, {}};
        for (const kelvane::Segment& run : line->text->runs()) {
            expected.runs.push_back({QString::fromStdString(run.text), run.isHighlighted});
        }
        rows.push_back(std::move(expected));
    }
    return rows;
}

// Counts highlighted runs, not columns, and only in the rows now in view, so the result depends on
// the window's size and scroll position.
int highlightedRuns(const SectionedDiffTableView& view) {
    int count = 0;
    for (const ExpectedRow& row : diffRows(view)) {
        for (const Run& run : row.runs) count += run.highlighted ? 1 : 0;
    }
    return count;
}

// Gives each row as a single unhighlighted run, so Probe expects one background colour across the
// whole line and eight columns past its end.
std::vector<ExpectedRow> paneRows(const HoverTableView& table) {
    std::vector<ExpectedRow> rows;
    const auto [first, last] = table.visibleRowRange();
    for (int row = std::max(first, 0); row <= last; ++row) {
        const QString text = table.model()->index(row, ConflictPaneModel::textColumn).data().toString();
        rows.push_back({row, {{text, false}}});
    }
    return rows;
}

// A pane of the diff, named "unifiedDiffTable", "leftDiffTable" or
// "rightDiffTable"; showsPane tells whether it is there.
SectionedDiffTableView& diffPane(const SectionedDiffView& diff, const char* name) {
    return namedChild<SectionedDiffTableView>(diff, QString::fromLatin1(name));
}

// Searches anew on each call and accepts a missing pane, so it can be polled while the view
// changes its layout. The tests call it before diffPane, which returns a reference and has no way
// to say "not there".
bool showsPane(const SectionedDiffView& diff, const char* name) {
    return diff.findChild<SectionedDiffTableView*>(QString::fromLatin1(name)) != nullptr;
}

}  // namespace

TEST(LineTablesInWindowGitTest, TheDiffPanesDrawEveryRunBesideAWideSidebar) {
    static_assert(longColumns > LineColumnWindow::longLineLength);
    kelvane::testing::GitFixture git;
    // The long line changes near its start and near its end.
    std::string changedLong = words(longColumns, 3, "CHANGE");
    // Overwrites six characters in place, from column 2,950, so the line keeps its 3,000 columns.
    changedLong.replace(longColumns - 50, 6, "TAILED");
    const std::string before = "int alpha = 1;\n"
                               "return beta + gamma;\n" +
                               words(longColumns) + "\n" + words(longColumns) + "\n" +
                               "git-interpret-trailers - Add or parse\n" + words(100) + "\n";
    const std::string after = "int alpha = 1;\n"
                              "return beta + delta;\n" +
                              changedLong + "\n" + words(longColumns) + "\n" +
                              "git-interpret-trailers - Add or parse structured information\n" + words(100) + "\n";
    git.commitFile("code.txt", before, "Code");
    // Written but not staged, which makes the file the single entry of the unstaged list.
    git.write("code.txt", after);
    GitWindowWorld world(git);
    world.open();
    const auto& unstaged = world.session().context().workingTreeManager().unstaged();
    ASSERT_EQ(unstaged.size(), 1u);
    world.session().selection().setSelectedFile(unstaged.front());
    auto* overlay = world.window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    SectionedDiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView")).table();
    ASSERT_TRUE(processEventsUntil([&] {
        // Three of the six lines change, so the unified diff holds three context lines, three
        // removed and three added: nine rows at least. More than 8 means that all of them have
        // arrived.
        return overlay->isVisible() && showsPane(diff, "unifiedDiffTable") &&
               diffPane(diff, "unifiedDiffTable").coordinator().model().rowCount() > 8;
    }));
    drainEvents();
    const qreal inset = SectionedDiffTableDelegate::textInset;
    SectionedDiffTableView& unified = diffPane(diff, "unifiedDiffTable");
    // Makes sure that the highlights checked below exist at all, before their drawing is judged.
    EXPECT_GE(highlightedRuns(unified), 4) << "short and long lines with word highlights are in view";
    checkTable(*world.window, unified.table(), inset, [&] { return diffRows(unified); }, "unified",
               Highlights::atStart);

    // Replaces the one table by two, so the panes are waited for and looked up again by name. Side
    // by side the diff needs only six line rows, hence the lower row count.
    world.w.settings.setIsSplitView(true);
    ASSERT_TRUE(processEventsUntil([&] {
        return showsPane(diff, "leftDiffTable") && showsPane(diff, "rightDiffTable") &&
               diffPane(diff, "rightDiffTable").coordinator().model().rowCount() > 4;
    }));
    drainEvents();
    SectionedDiffTableView& left = diffPane(diff, "leftDiffTable");
    SectionedDiffTableView& right = diffPane(diff, "rightDiffTable");
    EXPECT_GE(highlightedRuns(left), 2);
    EXPECT_GE(highlightedRuns(right), 2);
    checkTable(*world.window, left.table(), inset, [&] { return diffRows(left); }, "left", Highlights::atStart);
    checkTable(*world.window, right.table(), inset, [&] { return diffRows(right); }, "right", Highlights::atStart);
    // Closes the diff and lets pending events run while the repository and window still exist.
    world.session().selection().setSelectedFile(std::nullopt);
    drainEvents();
}

// A split diff on screen when the appearance turns dark: both panes are
// drawn dark with light text, not left in the light tints they were mixed
// in; the line between them and their scroll bars start below the glass
// header, clear of its buttons.
TEST(LineTablesInWindowGitTest, TheSplitPanesFollowALiveSwitchToDarkAndStartBelowTheHeader) {
    kelvane::testing::GitFixture git;
    std::string before;
    std::string after;
    for (int n = 0; n < 80; ++n) {
        before += "line " + std::to_string(n) + " of the file\n";
        after += (n % 10 == 3 ? "changed " : "line ") + std::to_string(n) + " of the file\n";
    }
    git.commitFile("code.txt", before, "Code");
    git.write("code.txt", after);
    AppearanceController appearance(false);
    // Set before the window is built, so the panes are first drawn in light colours and the later
    // switch has something to replace.
    appearance.apply(AppearanceSetting::light);
    GitWindowWorld world(git);
    world.open();
    world.w.settings.setIsSplitView(true);
    const auto& unstaged = world.session().context().workingTreeManager().unstaged();
    ASSERT_EQ(unstaged.size(), 1u);
    world.session().selection().setSelectedFile(unstaged.front());
    auto* overlay = world.window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    SectionedDiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView")).table();
    ASSERT_TRUE(processEventsUntil([&] {
        return overlay->isVisible() && showsPane(diff, "leftDiffTable") && showsPane(diff, "rightDiffTable") &&
               diffPane(diff, "rightDiffTable").coordinator().model().rowCount() > 20;
    }));
    drainEvents();

    // Lightness of a pane's base right of its text, and its lightest ink, on the first row in view.
    const auto drawn = [&](HoverTableView& table) {
        const QImage picture = world.window->grab().toImage();
        QWidget* viewport = table.viewport();
        const auto [first, last] = table.visibleRowRange();
        // Takes the row halfway through the visible range, away from the header at the top: rows 0
        // to 30 give row 15. The max keeps an empty range from giving a negative row.
        const int top = table.rowViewportPosition(std::max((first + last) / 2, 0));
        const auto at = [&](int x, int y) {
            return picture.pixelColor(viewport->mapTo(world.window.get(), QPoint(x, y)) * picture.devicePixelRatio());
        };
        // Four pixels from the right edge, where these short lines have no text, so the pixel
        // shows the row's background.
        const qreal base = at(viewport->width() - 4, top + table.rowHeight() / 2).lightnessF();
        // The lightest ink anywhere in the pane's rows.
        qreal ink = base;
        // Every second pixel in both directions is enough to hit light text and keeps the scan
        // short. Starting from the base means that `ink` is never below it.
        for (int x = 0; x < viewport->width(); x += 2) {
            for (int y = 0; y < viewport->height(); y += 2) ink = std::max<qreal>(ink, at(x, y).lightnessF());
        }
        return std::pair{base, ink};
    };
    SectionedDiffTableView& left = diffPane(diff, "leftDiffTable");
    SectionedDiffTableView& right = diffPane(diff, "rightDiffTable");
    for (SectionedDiffTableView* pane : {&left, &right}) {
        // Proves the starting state; panes that were dark from the beginning would otherwise pass
        // the checks after the switch.
        EXPECT_GT(drawn(pane->table()).first, 0.8) << "light before the switch";
    }

    appearance.apply(AppearanceSetting::dark);
    drainEvents();
    for (SectionedDiffTableView* pane : {&left, &right}) {
        SCOPED_TRACE(pane == &left ? "left" : "right");
        const auto [base, ink] = drawn(pane->table());
        EXPECT_LT(base, 0.3) << "the pane's base is dark";
        // Checks contrast as well as the base: a base of 0.15 with ink at 0.9 differs by 0.75 and
        // passes, while dark text left on a dark base gives almost 0.
        EXPECT_GT(ink - base, 0.4) << "its text stands out";
    }

    // Nothing of the panes runs under the header.
    const QWidget& header = namedChild<DiffView>(*overlay, QStringLiteral("diffView")).header();
    // The header's lower edge in window coordinates, the common measure for the divider and the
    // scroll bars below.
    const int headerBottom = header.mapTo(world.window.get(), QPoint(0, header.height())).y();
    ASSERT_TRUE(diff.divider());
    // The divider widget itself may reach up under the header; what counts is topInset, the height
    // within it at which its line starts.
    EXPECT_GE(diff.divider()->mapTo(world.window.get(), QPoint(0, diff.divider()->topInset())).y(), headerBottom);
    int scrollBars = 0;
    for (SectionedDiffTableView* pane : {&left, &right}) {
        const QScrollBar* bar = pane->table().verticalScrollBar();
        // Hidden bars are skipped, so the count is checked after the loop; otherwise the test
        // could pass without having looked at any bar.
        if (!bar->isVisible()) continue;
        ++scrollBars;
        EXPECT_GE(bar->mapTo(world.window.get(), QPoint(0, 0)).y(), headerBottom);
    }
    EXPECT_GT(scrollBars, 0);
    world.session().selection().setSelectedFile(std::nullopt);
    drainEvents();
    // Puts the appearance back to the system setting so that the forced dark one does not outlast
    // the test.
    appearance.apply(AppearanceSetting::system);
}

TEST(LineTablesInWindowGitTest, LongLinesWithWordHighlightsAtBothEndsDrawEveryRun) {
    // git pairs no words in lines this long: the engine is scripted here.
    using Protocol = kelvane::GitRepositoryProtocol;
    CoordinatorWorld w;
    w.makeCoordinator();
    const Workspace alpha = w.addFolder("alpha");
    FakeGitRepository& engine = w.engine(alpha);
    kelvane::WorkingTreeStatus::Files files;
    files.insertOrAssign("long.txt",
                         kelvane::WorkingTreeFile("long.txt", std::nullopt, kelvane::GitChangeType::modified()));
    engine.on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(files)));
    const auto line = [](int id, kelvane::DiffLine::LineType type, const std::string& first, const std::string& last) {
        kelvane::DiffLine diffLine;
        diffLine.id = id;
        diffLine.type = type;
        // The pieces are 6, 6, 2,951, 6 and 31 columns long, 3,000 together. The highlights cover
        // columns 6 to 11 and 2,963 to 2,968, so one is in view at each end of the scroll range.
        diffLine.segments = std::vector<kelvane::Segment>{
            {0, words(6), false},          {1, first, true},
            {2, " " + words(2950), false}, {3, last, true},
            {4, " " + words(30), false}};
        return diffLine;
    };
    kelvane::DiffHunk hunk;
    hunk.header = "@@ -1 +1 @@";
    // All four changed words have six letters, so the removed and the added line have equal length
    // and their highlights stand in the same columns.
    hunk.lines = {line(1, kelvane::DiffLine::LineType::removed, "before", "finish"),
                  line(2, kelvane::DiffLine::LineType::added, "AFTER!", "FINISH")};
    engine.on(&Protocol::getUnstagedDiff).returns(std::vector<kelvane::DiffHunk>{hunk});
    AppRootView::Dependencies dependencies;
    dependencies.defaults = &w.defaults;
    // The test opens the folder itself once the window is exposed.
    dependencies.launchOnShow = false;
    // Declared after `w`, whose coordinator and defaults it uses, so it is destroyed before them.
    MainWindow window(*w.coordinator, std::move(dependencies));
    window.resize(1800, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    w.open(alpha);
    ASSERT_TRUE(processEventsUntil([&] { return window.rootView().mainView() != nullptr; }));
    drainEvents();
    // Done once the main view exists and before the file is selected, so the diff is laid out
    // beside the wide sidebar that checkTable insists on.
    GitWindowWorld::layOutSidebar(window);
    w.coordinator->currentSession()->selection().setSelectedFile(
        GitFile::unstaged(kelvane::WorkingTreeFile("long.txt", std::nullopt, kelvane::GitChangeType::modified())));
    auto* overlay = window.findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    SectionedDiffView& diff = namedChild<DiffView>(*overlay, QStringLiteral("diffView")).table();
    ASSERT_TRUE(processEventsUntil([&] {
        // The hunk has two lines, so a count above 2 also waits for a row besides them.
        return overlay->isVisible() && showsPane(diff, "unifiedDiffTable") &&
               diffPane(diff, "unifiedDiffTable").coordinator().model().rowCount() > 2;
    }));
    drainEvents();
    const qreal inset = SectionedDiffTableDelegate::textInset;
    const auto check = [&](SectionedDiffTableView& pane, const char* name) {
        SCOPED_TRACE(name);
        // Confirms that the table knows the full line length; with shortened lines the far end
        // would show no second highlight. On failure only this lambda returns.
        ASSERT_GE(pane.coordinator().model().maxColumns(), 3000);
        checkTable(window, pane.table(), inset, [&] { return diffRows(pane); }, name, Highlights::atBothEnds);
    };
    check(diffPane(diff, "unifiedDiffTable"), "unified");
    w.settings.setIsSplitView(true);
    ASSERT_TRUE(processEventsUntil([&] { return showsPane(diff, "leftDiffTable") && showsPane(diff, "rightDiffTable"); }));
    drainEvents();
    check(diffPane(diff, "leftDiffTable"), "left");
    check(diffPane(diff, "rightDiffTable"), "right");
    // Closes the window and handles the resulting events while the scripted engine and the
    // coordinator are still alive.
    window.close();
    drainEvents();
}

TEST(LineTablesInWindowGitTest, TheConflictPanesDrawEveryLineBesideAWideSidebar) {
    kelvane::testing::GitFixture git;
    // Puts a long line outside the conflict too, so the panes show long lines both in common text
    // and in the conflicting part.
    const std::string common = "one\ntwo\n" + words(longColumns) + "\nthree\n";
    git.commitFile("story.txt", common + "middle\n" + words(longColumns) + "\nend\n", "Base");
    git.gitOK({"checkout", "-q", "-b", "feature"});
    git.commitFile("story.txt", common + "theirs middle\n" + words(longColumns, 5, "THEIRS") + "\nend\n", "Theirs");
    git.gitOK({"checkout", "-q", "main"});
    // Both branches change the same two neighbouring lines, the "middle" one and the long one
    // after it, so git cannot merge them by itself.
    git.commitFile("story.txt", common + "ours middle\n" + words(longColumns, 7, "OURS") + "\nend\n", "Ours");
    // A merge that stops on a conflict exits with a non-zero code; success here would leave no
    // conflict to open.
    EXPECT_NE(git.git({"merge", "-q", "feature"}).exitCode, 0);
    GitWindowWorld world(git);
    world.open();
    const auto& unstaged = world.session().context().workingTreeManager().unstaged();
    ASSERT_EQ(unstaged.size(), 1u);
    world.session().selection().setSelectedFile(unstaged.front());
    auto* overlay = world.window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(processEventsUntil(
        [&] { return overlay->isVisible() && overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")); }));
    auto* editor = qobject_cast<ConflictView*>(overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")));
    ASSERT_TRUE(editor);
    // The screen appears before its content is loaded, so the tables are collected only after the
    // load has ended.
    ASSERT_TRUE(processEventsUntil([&] { return !editor->isLoadRunning(); }));
    drainEvents();
    std::vector<HoverTableView*> panes;
    for (HoverTableView* table : editor->findChildren<HoverTableView*>()) {
        // Each side's version has seven lines, so more than 5 rows picks out filled panes and
        // passes over hidden, model-less or small tables in the editor.
        if (table->isVisible() && table->model() && table->model()->rowCount() > 5) panes.push_back(table);
    }
    ASSERT_EQ(panes.size(), 3u) << "ours, theirs and the output";
    for (HoverTableView* pane : panes) {
        // The text starts at the column's edge in these panes, hence the inset of 0, and no word
        // highlights are expected.
        checkTable(*world.window, *pane, 0, [pane] { return paneRows(*pane); }, "conflict pane", Highlights::none);
    }
    world.session().selection().setSelectedFile(std::nullopt);
    drainEvents();
}

// The conflict editor in a window of the default size: each side's bar names
// its branch whole or shortened in the middle with the whole name as its
// tooltip, and the line between the sides and every pane's scroll bar start
// below the bars floating over the panes, where the scroll bars' arrows can
// be clicked.
TEST(LineTablesInWindowGitTest, TheConflictPanesKeepTheirBarsClearAtTheDefaultSize) {
    kelvane::testing::GitFixture git;
    std::string common;
    for (int n = 0; n < 80; ++n) common += "line " + std::to_string(n) + "\n";
    // The conflict sits between two runs of 80 lines, 161 in all, so that the panes overflow and
    // show their scroll bars.
    git.commitFile("story.txt", common + "middle\n" + common, "Base");
    git.gitOK({"checkout", "-q", "-b", "feature/greeting-card"});
    git.commitFile("story.txt", common + "theirs middle\n" + common, "Theirs");
    git.gitOK({"checkout", "-q", "main"});
    git.commitFile("story.txt", common + "ours middle\n" + common, "Ours");
    EXPECT_NE(git.git({"merge", "-q", "feature/greeting-card"}).exitCode, 0);
    GitWindowWorld world(git);
    world.open({1280, 800}, false);
    const auto& unstaged = world.session().context().workingTreeManager().unstaged();
    ASSERT_EQ(unstaged.size(), 1u);
    world.session().selection().setSelectedFile(unstaged.front());
    auto* overlay = world.window->findChild<DiffOverlay*>(QStringLiteral("diffOverlay"));
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(processEventsUntil(
        [&] { return overlay->isVisible() && overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")); }));
    auto* editor = qobject_cast<ConflictView*>(overlay->findChild<QWidget*>(QStringLiteral("conflictScreen")));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(processEventsUntil([&] { return !editor->isLoadRunning(); }));
    drainEvents();
    QWidget* window = world.window.get();
    // Maps a height inside any widget to window coordinates, so edges of widgets with different
    // parents can be compared.
    const auto top = [window](const QWidget& widget, int y = 0) { return widget.mapTo(window, QPoint(0, y)).y(); };
    const auto side = [editor](bool theirs) -> ConflictCompareView& {
        return namedChild<ConflictCompareView>(*editor, QString::fromLatin1(theirs ? "theirsPane" : "oursPane"));
    };

    // Each side names its branch: whole where the bar has room, else shortened
    // in the middle with the whole name in its tooltip.
    for (const auto& [theirs, whole] : {std::pair{true, QStringLiteral("feature/greeting-card")},
                                        std::pair{false, QStringLiteral("main")}}) {
        SCOPED_TRACE(whole.toStdString());
        auto* bar = side(theirs).findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"));
        ASSERT_TRUE(bar);
        auto* branch = bar->findChild<QLabel*>(QStringLiteral("conflictSideBranch"));
        ASSERT_TRUE(branch);
        // Either form is accepted, since the room depends on the font. A shortened name must
        // contain the ellipsis character, keep the full name as tooltip, and sit in a bar that
        // wanted more width than it got.
        if (branch->text() != whole) {
            EXPECT_TRUE(branch->text().contains(QChar(0x2026))) << branch->text().toStdString();
            EXPECT_EQ(branch->toolTip(), whole);
            EXPECT_GT(bar->sizeHint().width(), bar->width()) << "shortened with room to spare";
        }
        // Whatever text the label holds must fit its own area, and the label must lie wholly
        // inside the bar; otherwise the name would be cut off without an ellipsis.
        EXPECT_LE(branch->fontMetrics().horizontalAdvance(branch->text()), branch->contentsRect().width());
        EXPECT_TRUE(bar->rect().contains(QRect(branch->mapTo(bar, QPoint(0, 0)), branch->size())));
    }

    // Nothing runs under the editor's bar; each side's scroll bar starts below its own bar too.
    const int barsBottom = top(side(false), side(false).topInset());
    const auto& divider = namedChild<PaneDivider>(*editor, QStringLiteral("sidesDivider"));
    EXPECT_GE(top(divider, divider.topInset()), barsBottom);
    int scrollBars = 0;
    for (const bool theirs : {false, true}) {
        SCOPED_TRACE(theirs ? "theirs" : "ours");
        ConflictCompareView& pane = side(theirs);
        // Dereferenced without a check because the loop above has already asserted that both sides
        // have this bar.
        const QWidget& sideBar = *pane.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"));
        QScrollBar* scroll = pane.table().verticalScrollBar();
        if (!scroll->isVisible()) continue;
        ++scrollBars;
        EXPECT_GE(top(*scroll), top(sideBar, sideBar.height()));
        // Three pixels below the scroll bar's top and centred across it: the point must be reached
        // through the window, not caught by a bar floating above.
        EXPECT_TRUE(reachesThroughWindow(scroll, QPoint(scroll->width() / 2, 3)));
    }
    QScrollBar* output =
        namedChild<ConflictOutputView>(*editor, QStringLiteral("outputPane")).table().verticalScrollBar();
    // The output pane has no toggle bar to compare with, so only the reachability of its scroll
    // bar's top is checked.
    if (output->isVisible()) {
        ++scrollBars;
        EXPECT_TRUE(reachesThroughWindow(output, QPoint(output->width() / 2, 3)));
    }
    // Fails if all three bars were hidden, in which case the checks above would have been skipped.
    EXPECT_GT(scrollBars, 0);
    world.session().selection().setSelectedFile(std::nullopt);
    drainEvents();
}

}  // namespace line_tables_in_window_git_tests
