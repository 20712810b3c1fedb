// The shortcut reference: its rows in the desktop's key names, its columns,
// and its two ways out.
#include "Features/Shortcuts/KeyboardShortcutsView.h"

#include "DesignSystem/Components/SecondaryButton.h"
#include "Support/NamedChild.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace keyboard_shortcuts_view_tests {

using namespace nemora;
using nemora::testing::processEventsUntil;

namespace {

// Every row's key text by its title, in display order.
std::vector<std::pair<QString, QString>> rows() {
    // Pairs in a vector rather than a map, so rows that share a title or a key text are all kept.
    // The counts in the test below rely on that.
    std::vector<std::pair<QString, QString>> all;
    for (const auto& column : KeyboardShortcutsView::columns()) {
        for (const auto& section : column) {
            for (const auto& row : section.rows) all.emplace_back(row.titleKey, KeyboardShortcutsView::keyText(row.keys));
        }
    }
    return all;
}

QString keysOf(const QString& titleKey) {
    // The first row with the title wins. A title that is not listed gives a null string, which
    // differs from the key texts expected below, so a missing row shows up as a failed comparison.
    for (const auto& [title, keys] : rows()) {
        if (title == titleKey) return keys;
    }
    return {};
}

}  // namespace

TEST(KeyboardShortcutsViewTest, RowsShowTheDesktopsKeyNames) {
    const struct {
        const char* title;
        const char* keys;
    } cases[] = {
        {"shortcuts.navigation.filterSidebar", "Ctrl+Shift+F"},
        {"app.menu.openInTerminal", "Alt+T"},
        {"shortcuts.workingTree.discardAll", "Ctrl+Backspace"},
        {"toolbar.stash.title", "Ctrl+Alt+S"},
        {"shortcuts.conflict.close", "Esc"},
        {"toolbar.redo.title", "Ctrl+Shift+Z"},
        {"shortcuts.hunk.revert", "Alt+R"},
    };
    // The expected texts spell out the modifier order as well, such as Ctrl before Shift and Ctrl
    // before Alt, so a change in how keyText joins them fails here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(keysOf(QString::fromUtf8(c.title)), QString::fromUtf8(c.keys));
    }
    // Ctrl+C is one row of one section, naming both its uses; Ctrl+S stays
    // in the two sections (diff, conflict) where it does different things.
    std::map<QString, int> uses;
    // Counts rows per key text. Indexing the map with a text that no row uses gives 0, so a lost
    // row fails the comparison instead of throwing.
    for (const auto& [title, keys] : rows()) ++uses[keys];
    EXPECT_EQ(uses["Ctrl+C"], 1);
    EXPECT_EQ(keysOf(QStringLiteral("shortcuts.versionControl.checkoutOrCompose")), QStringLiteral("Ctrl+C"));
    EXPECT_EQ(uses["Ctrl+S"], 2);
    // The total is pinned, so adding or removing a row anywhere means changing this number too.
    EXPECT_EQ(rows().size(), 34u);
}

TEST(KeyboardShortcutsViewTest, TheSectionsKeepTheirColumnsAndOrder) {
    std::vector<std::vector<QString>> titles;
    for (const auto& column : KeyboardShortcutsView::columns()) {
        // Opens an empty list for the column before its sections are read, so back() refers to the
        // current column and a column without sections would still be counted.
        titles.emplace_back();
        for (const auto& section : column) titles.back().push_back(section.titleKey);
    }
    // The nesting is compared whole: moving a section to another column fails just as swapping two
    // within one does.
    EXPECT_EQ(titles, (std::vector<std::vector<QString>>{
                          {"shortcuts.section.navigation", "shortcuts.section.diff"},
                          {"shortcuts.section.versionControl", "shortcuts.section.history", "shortcuts.section.conflict"},
                          {"shortcuts.section.hunk", "shortcuts.section.workingTree"}}));
}

TEST(KeyboardShortcutsViewTest, EscapeAndTheCloseButtonBothCloseTheSheet) {
    // Each way out gets its own window and sheet, since the first one destroys the sheet it is
    // tried on.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Escape" : "close button");
        QWidget window;
        window.show();
        // A QPointer turns null when its object is destroyed, which lets the loop tell a sheet
        // that is gone from one that is merely hidden.
        QPointer<KeyboardShortcutsView> sheet = KeyboardShortcutsView::present(&window);
        // The qualified call is needed because the view's own minimumWidth constant hides
        // QWidget's function of the same name.
        EXPECT_GE(sheet->QWidget::minimumWidth(), KeyboardShortcutsView::minimumWidth);
        // Both the key press and the click need a sheet that is already on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
        if (byKey) {
            QTest::keyClick(sheet.data(), Qt::Key_Escape);
        } else {
            EXPECT_TRUE(nemora::testing::clickThroughWindow(
                &nemora::testing::namedChild<SecondaryButton>(*sheet, QStringLiteral("closeShortcuts"))));
        }
        // Waits with the event loop running, because the sheet may be deleted by a later event and
        // not within the key press or click itself.
        ASSERT_TRUE(processEventsUntil([&] { return sheet.isNull(); }));
    }
}

}  // namespace keyboard_shortcuts_view_tests
