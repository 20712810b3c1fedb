// The settings window: which tab a stored request opens, what the opening
// and tab changes report, and the label/value rows.
#include "Features/Settings/SettingsView.h"

#include "Core/Services/UserDefaults.h"
#include "Features/Settings/SettingsRowsSection.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/SettingsRows.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace settings_view_tests {

using namespace nemora;
using nemora::testing::RecordingAnalyticsReporter;

namespace {

// The view is built last from the store, the reporter and the panes. A test can write a request
// first and then show the window.
struct SettingsWorld {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    RecordingAnalyticsReporter analytics;
    // Four blank widgets take the place of the real panes, in tab order, so a test can tell by
    // pointer which one is current.
    std::array<QWidget*, 4> panes{new QWidget, new QWidget, new QWidget, new QWidget};
    SettingsView view{defaults, analytics, panes};

    // Asks for a tab the way other code does, by storing its name under the key the window reads.
    void request(const QString& tab) { defaults.setString(QString::fromLatin1(SettingsView::initialTabKey), tab); }
    // A missing key and an empty text both come back as an empty string, so a test sees that a
    // request was used up but not in which way.
    QString stored() const { return defaults.string(QString::fromLatin1(SettingsView::initialTabKey)).value_or(QString()); }
    // The sections reported, in order.
    QStringList sections() const {
        QStringList result;
        // Other events, such as settings_opened, are skipped. A section event must carry its
        // section property, since the value is dereferenced unchecked.
        for (const auto& event : analytics.events()) {
            if (event.name == QStringLiteral("settings_section_viewed")) {
                result << event.properties.value(QStringLiteral("section"))->primitiveValue().toString();
            }
        }
        return result;
    }
};

}  // namespace

TEST(SettingsViewTest, OpensOnTheStoredTabOnlyWhenItIsATabName) {
    // storedAfter tells whether the request was used up. A valid name such as "updates" is cleared
    // once followed, while the unknown "account" opens General and stays in the store.
    struct Case {
        const char* stored;
        SettingsTab opensOn;
        const char* storedAfter;
    };
    const Case cases[] = {
        {"updates", SettingsTab::updates, ""},
        {"account", SettingsTab::general, "account"},  // the title's spelling is no tab name
        {"", SettingsTab::general, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsWorld w;
        w.request(QString::fromLatin1(c.stored));
        w.view.show();
        // The row number is the integer value of the tab, and the same value indexes the panes, so
        // the enum, the list and the array must keep one order.
        EXPECT_EQ(w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))->currentRow(),
                  static_cast<int>(c.opensOn));
        EXPECT_EQ(w.view.currentPane(), w.panes[static_cast<std::size_t>(c.opensOn)]);
        EXPECT_EQ(w.stored(), QString::fromLatin1(c.storedAfter));
        // Opened from the menu, then the tab shown: once each.
        ASSERT_GE(w.analytics.names().size(), 2);
        EXPECT_EQ(w.analytics.names().first(), QStringLiteral("settings_opened"));
        // A requested tab must be chosen before the first report: showing General and then
        // switching to Updates would report two sections.
        EXPECT_EQ(w.sections().size(), 1);
    }
}

TEST(SettingsViewTest, ARequestWhileOpenSwitchesAtOnceAndTabChangesReportTheirSection) {
    SettingsWorld w;
    w.view.show();
    EXPECT_EQ(w.sections(), QStringList{QStringLiteral("general")});

    w.request(QStringLiteral("appearance"));
    // The window is already open, so showing it cannot pick up the new request; this call makes it
    // read the store again.
    w.view.openRequested();
    EXPECT_EQ(w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))->currentRow(), 2);
    EXPECT_EQ(w.view.currentPane(), w.panes[2]);
    // A request followed while open is used up too, so the next opening does not repeat it.
    EXPECT_EQ(w.stored(), QString());
    EXPECT_EQ(w.sections(), (QStringList{QStringLiteral("general"), QStringLiteral("appearance")}));

    // Clicking the tab list; the tab already shown reports nothing.
    w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))->setCurrentRow(1);
    EXPECT_EQ(w.view.currentPane(), w.panes[1]);
    // Row 1 is the accounts tab and already current, so this selection adds nothing and the total
    // stays at three: general, appearance, account.
    w.view.selectTab(SettingsTab::accounts);
    EXPECT_EQ(w.sections().last(), QStringLiteral("account"));
    EXPECT_EQ(w.sections().size(), 3);
    // Switching tabs does not count as opening the window.
    EXPECT_EQ(w.analytics.count(QStringLiteral("settings_opened")), 1);

    // Shown again after closing: reported again.
    w.view.hide();
    w.view.show();
    EXPECT_EQ(w.analytics.count(QStringLiteral("settings_opened")), 2);
    EXPECT_EQ(w.sections().last(), QStringLiteral("account"));
}

TEST(SettingsViewTest, TheWindowHasItsFixedSizeAndTabTitles) {
    SettingsWorld w;
    // The window is not shown here, so its size has to be set when it is built.
    EXPECT_EQ(w.view.size(), QSize(SettingsView::width, SettingsView::height));
    EXPECT_EQ(w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))->width(), SettingsView::tabListWidth);
    QStringList titles;
    for (int row = 0; row < w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))->count(); ++row)
        titles << w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))->item(row)->text();
    // The titles are in row order and match the pane indexes. The second reads "Account", while
    // the enum calls it accounts.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("General"), QStringLiteral("Account"), QStringLiteral("Appearance"),
                                   QStringLiteral("Software Update")}));
}

TEST(SettingsViewTest, AnOpenWindowTurnsDarkWithTheApplication) {
    // The palette belongs to the whole application, so the light one is kept and put back at the
    // end for the tests that follow.
    const QPalette light = QApplication::palette();
    SettingsWorld w;
    // The section sits in pane 0, the General pane, which is the one shown when no tab was
    // requested.
    auto* section = new SettingsRowsSection(QStringLiteral("Profile"), w.panes[0]);
    section->setRows({{QStringLiteral("a"), QStringLiteral("1")}});
    // The blank pane has no layout to size its children, so the section gets its place by hand.
    section->setGeometry(0, 0, 300, 90);
    w.view.show();
    QCoreApplication::processEvents();
    // The middle of a pixel row near the bottom of the tab list, and of the section box.
    const auto lightness = [](QWidget* widget) {
        // Four pixels above the bottom edge the sample misses the border and the row texts: for
        // the 300 by 90 section it is the pixel at 150, 86.
        return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() - 4).lightness();
    };
    // Both must be light first; if they were already dark, the checks after the change would prove
    // nothing.
    ASSERT_GT(lightness(w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))), 128);
    ASSERT_GT(lightness(section), 128);

    QPalette dark = light;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button}) {
        // This grey has a lightness of about 39 out of 255, well under the limit of 128 used
        // below.
        dark.setColor(role, QColor(0x26, 0x26, 0x28));
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) dark.setColor(role, Qt::white);
    QApplication::setPalette(dark);
    // Widgets learn of the new palette through events, so these run before the next samples are
    // taken.
    QCoreApplication::processEvents();
    EXPECT_LT(lightness(w.view.findChild<QListWidget*>(QStringLiteral("settingsTabs"))), 128);
    EXPECT_LT(lightness(section), 128);
    QApplication::setPalette(light);
}

TEST(SettingsRowsSectionTest, PutsADividerBetweenEachTwoRows) {
    SettingsRowsSection section(QStringLiteral("Profile"));
    section.setRows({{QStringLiteral("a"), QStringLiteral("1")}});
    // Dividers stand only between rows, one fewer than the rows: none for one row, two for three.
    EXPECT_EQ(nemora::testing::settingsDividerCount(section), 0);
    // The second call replaces the first rows. Added to them, they would make four rows and three
    // dividers.
    section.setRows({{QStringLiteral("a"), QStringLiteral("1")},
                     {QStringLiteral("b"), QStringLiteral("2")},
                     {QStringLiteral("c"), QStringLiteral("3")}});
    EXPECT_EQ(nemora::testing::settingsDividerCount(section), 2);
    EXPECT_EQ(nemora::testing::settingsRowValue(section, QStringLiteral("b")), QStringLiteral("2"));
}

}  // namespace settings_view_tests
