// The General pane: numbers clamped by the settings and shown as stored,
// the editor choice, and one report per stored change (the fetch interval
// in seconds).
#include "Features/Settings/GeneralSettingsView.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Support/RecordingAnalyticsReporter.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace general_settings_view_tests {

using namespace nemora;
using nemora::testing::RecordingAnalyticsReporter;

namespace {

// The view is a direct member, built last from the settings and the reporter and destroyed first,
// so both outlive it.
struct GeneralWorld {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    RecordingAnalyticsReporter analytics;
    GeneralSettingsView view{settings, analytics};

    GeneralWorld() { view.show(); }

    // Types like a user: selecting everything makes the new text replace the old number, and
    // Return commits it. The inner line edit is looked up as a child because QSpinBox keeps its
    // own accessor protected.
    static void type(QSpinBox* field, const QString& text) {
        auto* edit = field->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // A missing event and a missing key both give an invalid QVariant, so a test that expects a
    // number or name fails in the comparison instead of dereferencing nothing.
    QVariant lastProperty(const char* event, const char* key) const {
        const auto recorded = analytics.last(QString::fromLatin1(event));
        if (!recorded) return {};
        const auto value = recorded->properties.value(QString::fromLatin1(key));
        return value ? value->primitiveValue() : QVariant();
    }
};

}  // namespace

TEST(GeneralSettingsViewTest, TypedNumbersAreStoredClampedAndShownAsStored) {
    struct Case {
        const char* typed;
        int commitLimit;  // 0: the interval field instead
        int interval;
    };
    // The first two rows go past either end of the commit limit and leave the interval at its
    // default 5; the last two do the same for the interval.
    const Case cases[] = {{"5000", 2000, 5}, {"20", 500, 5}, {"90", 0, 60}, {"-3", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GeneralWorld w;
        QSpinBox* field = c.commitLimit ? w.view.findChild<QSpinBox*>(QStringLiteral("commitLimit"))
                                        : w.view.findChild<QSpinBox*>(QStringLiteral("autoFetchInterval"));
        // A QSpinBox refuses keys that lead past its maximum. With a maximum of 2000 the last 0 of
        // "5000" would be lost and 500 stored, so the field must allow a wider range than the
        // setting and leave the clamping to it.
        GeneralWorld::type(field, QString::fromLatin1(c.typed));
        // In the interval rows the commit limit was not touched and must still be 500.
        EXPECT_EQ(w.settings.commitLimit(), c.commitLimit ? c.commitLimit : 500);
        EXPECT_EQ(w.settings.autoFetchInterval(), c.interval);
        // After the commit the field has to show the clamped number, not the one typed.
        EXPECT_EQ(field->value(), c.commitLimit ? c.commitLimit : c.interval);
    }
}

TEST(GeneralSettingsViewTest, ReportsEachStoredChangeOnceAndTheIntervalInSeconds) {
    GeneralWorld w;
    // One step is 100, so the default 500 becomes 600.
    w.view.findChild<QSpinBox*>(QStringLiteral("commitLimit"))->stepBy(1);
    EXPECT_EQ(w.settings.commitLimit(), 600);
    EXPECT_EQ(w.lastProperty("commit_limit_changed", "limit"), QVariant(qint64(600)));

    // At the top a step stores the same value: nothing to report.
    w.settings.setCommitLimit(2000);
    // Earlier reports are cleared after the limit is set directly, so whatever is found below
    // comes from the step alone.
    w.analytics.clear();
    w.view.findChild<QSpinBox*>(QStringLiteral("commitLimit"))->stepBy(1);
    // The step tries to go past 2000 and the settings clamp it back, so the field must return to
    // the stored value.
    EXPECT_EQ(w.view.findChild<QSpinBox*>(QStringLiteral("commitLimit"))->value(), 2000);
    EXPECT_EQ(w.analytics.names(), QStringList());

    GeneralWorld::type(w.view.findChild<QSpinBox*>(QStringLiteral("autoFetchInterval")), QStringLiteral("15"));
    // The field counts minutes and the report seconds: 15 becomes 900.
    EXPECT_EQ(w.lastProperty("auto_fetch_interval_changed", "seconds"), QVariant(qint64(15 * 60)));
    GeneralWorld::type(w.view.findChild<QSpinBox*>(QStringLiteral("autoFetchInterval")), QStringLiteral("-3"));
    // The typed -3 is stored as 0, and that is a change from 15, so it is reported with the stored
    // value and not the typed one.
    EXPECT_EQ(w.lastProperty("auto_fetch_interval_changed", "seconds"), QVariant(qint64(0)));
    w.view.findChild<QSpinBox*>(QStringLiteral("autoFetchInterval"))->stepBy(-1);
    // Stepping down from 0 stores 0 again, so the count stays at the two typed changes.
    EXPECT_EQ(w.analytics.count(QStringLiteral("auto_fetch_interval_changed")), 2);
}

TEST(GeneralSettingsViewTest, ChoosesChangesAndClearsADesktopEntryOrAProgramAsEditor) {
    GeneralWorld w;
    EXPECT_TRUE(w.view.findChild<QLabel*>(QStringLiteral("editorName"))->isHidden());
    EXPECT_TRUE(w.view.findChild<QAbstractButton*>(QStringLiteral("clearEditor"))->isHidden());
    EXPECT_EQ(w.view.findChild<QAbstractButton*>(QStringLiteral("chooseEditor"))->text(), QStringLiteral("Choose…"));

    const QString entry = w.scratch.filePath(QStringLiteral("org.example.Writer.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The Name differs from the file name on purpose: taken from the file, the label would read
    // org.example.Writer, so "Sample Writer" can only come from inside the entry.
    file.write("[Desktop Entry]\nName=Sample Writer\nExec=writer %F\n");
    // Closing flushes the text to disk before the pane reads the entry.
    file.close();

    // A cancelled chooser changes nothing.
    w.view.editorChosen(std::nullopt);
    EXPECT_FALSE(w.settings.externalEditorURL());

    // editorChosen takes the result of the chooser, so the test can hand over a path without
    // opening a dialog.
    w.view.editorChosen(entry);
    EXPECT_EQ(w.settings.externalEditorURL(), QUrl::fromLocalFile(entry));
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("editorName"))->text(), QStringLiteral("Sample Writer"));
    EXPECT_FALSE(w.view.findChild<QAbstractButton*>(QStringLiteral("clearEditor"))->isHidden());
    EXPECT_EQ(w.view.findChild<QAbstractButton*>(QStringLiteral("chooseEditor"))->text(), QStringLiteral("Change…"));
    // The report carries the shown name, not the path of the entry.
    EXPECT_EQ(w.lastProperty("external_editor_changed", "name"), QVariant(QStringLiteral("Sample Writer")));

    // The same choice again stores nothing new.
    w.view.editorChosen(entry);
    EXPECT_EQ(w.analytics.count(QStringLiteral("external_editor_changed")), 1);

    // A program: its file name without the extension.
    w.view.editorChosen(QStringLiteral("/opt/Sample Editor/sample-edit.AppImage"));
    // The test creates no file at this path, so the name has to come from the path alone.
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("editorName"))->text(), QStringLiteral("sample-edit"));
    EXPECT_EQ(w.lastProperty("external_editor_changed", "name"), QVariant(QStringLiteral("sample-edit")));

    // Clearing brings back the first state: no stored editor, label and clear button hidden, and
    // the button again offering to choose.
    QTest::mouseClick(w.view.findChild<QAbstractButton*>(QStringLiteral("clearEditor")), Qt::LeftButton);
    EXPECT_FALSE(w.settings.externalEditorURL());
    EXPECT_TRUE(w.view.findChild<QLabel*>(QStringLiteral("editorName"))->isHidden());
    EXPECT_TRUE(w.view.findChild<QAbstractButton*>(QStringLiteral("clearEditor"))->isHidden());
    EXPECT_EQ(w.view.findChild<QAbstractButton*>(QStringLiteral("chooseEditor"))->text(), QStringLiteral("Choose…"));
    const auto cleared = w.analytics.last(QStringLiteral("external_editor_changed"));
    ASSERT_TRUE(cleared);
    // A cleared editor is reported without the name key instead of with an empty name.
    EXPECT_FALSE(cleared->properties.contains(QStringLiteral("name")));
    // The three reports are the entry, the program and the clearing; the cancelled chooser and the
    // repeated choice add none.
    EXPECT_EQ(w.analytics.count(QStringLiteral("external_editor_changed")), 3);
}

TEST(GeneralSettingsViewTest, EditorNamesFollowTheEntryElseTheFileName) {
    // editorName is static and works from the URL, so these cases need no pane. The .app ending is
    // dropped like any other extension, the space is kept, and vim has nothing to drop.
    EXPECT_EQ(GeneralSettingsView::editorName(QUrl::fromLocalFile(QStringLiteral("/Applications/Sample Editor.app"))),
              QStringLiteral("Sample Editor"));
    EXPECT_EQ(GeneralSettingsView::editorName(QUrl::fromLocalFile(QStringLiteral("/usr/bin/vim"))), QStringLiteral("vim"));
    // An entry that cannot be read is named by its file.
    EXPECT_EQ(GeneralSettingsView::editorName(QUrl::fromLocalFile(QStringLiteral("/nonexistent/gedit.desktop"))),
              QStringLiteral("gedit"));
}

}  // namespace general_settings_view_tests
