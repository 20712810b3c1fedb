// The Updates pane over a stub updater: the status row for each state, the
// one action button, and the last-check phrase against a fixed "now".
#include "Features/Settings/UpdatesSettingsView.h"

#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Services/UserDefaults.h"
#include "Features/Settings/SettingsView.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Support/NamedChild.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace updates_settings_view_tests {

using namespace nemora;
using nemora::testing::clickThroughWindow;
using nemora::testing::RecordingAnalyticsReporter;

namespace {

// The state sits outside the backend because the manager takes the backend over through a
// unique_ptr. A test keeps hold of this struct, changes a field, and the stub answers with the new
// value at the next query.
struct StubState {
    // Null until setDelegate is called. The tests and finishCycle use it without a check, so the
    // manager must have registered itself by then.
    UpdaterDelegate* delegate = nullptr;
    bool automatic = true;
    bool canCheck = true;
    bool inProgress = false;
    // Empty stands for an updater that has never finished a check; the pane then hides its
    // last-checked row.
    std::optional<QDateTime> lastCheck;
};

class StubBackend : public UpdaterBackend {
public:
    explicit StubBackend(StubState& state) : state_(state) {}
    void setDelegate(UpdaterDelegate* delegate) override { state_.delegate = delegate; }
    void startUpdater() override {}
    bool automaticallyChecksForUpdates() const override { return state_.automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { state_.automatic = enabled; }
    bool canCheckForUpdates() const override { return state_.canCheck; }
    bool sessionInProgress() const override { return state_.inProgress; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return state_.lastCheck; }
    // Both kinds of check only raise the flag. Nothing ends the session by itself, so the
    // "checking" state holds until a test calls finishCycle.
    void checkForUpdateInformation() override { state_.inProgress = true; }
    void checkForUpdates() override { state_.inProgress = true; }

private:
    // A reference, so the StubState has to outlive the manager that owns this backend.
    StubState& state_;
};

SecondaryButton* checkButton(const QWidget& pane) {
    return &nemora::testing::namedChild<SecondaryButton>(pane, QStringLiteral("checkForUpdates"));
}

PrimaryButton* installButton(const QWidget& pane) {
    return &nemora::testing::namedChild<PrimaryButton>(pane, QStringLiteral("installUpdate"));
}

QLabel* errorLine(const QWidget& pane) { return &nemora::testing::namedChild<QLabel>(pane, QStringLiteral("updateError")); }

// Fixed and in UTC, so the phrases about the last check depend neither on the machine's clock nor
// on its time zone.
const QDateTime fixedNow(QDate(2026, 3, 14), QTime(12, 0, 0), Qt::UTC);

// The order of the members matters: the manager's stub refers to the state, and the view refers to
// the manager, the analytics and the clock. Members are destroyed in reverse, so the view goes
// first and the state outlives the manager.
struct UpdatesWorld {
    StubState backend;
    SoftwareUpdateManager manager{std::make_unique<StubBackend>(backend), CurrentAppVersion{"1.4.2"}};
    RecordingAnalyticsReporter analytics;
    QDateTime now = fixedNow;
    // The clock reads `now` through `this` at each call, so a later change of `now` reaches the
    // view. It also ties the view to this object's address: the struct must stay where it was
    // built.
    UpdatesSettingsView view{manager, analytics, [this] { return now; }};

    // The updater ends a cycle `secondsAgo` before now.
    void finishCycle(qint64 secondsAgo) {
        // The state is brought up to date before the delegate hears of the end, so whatever reads
        // the backend during that call finds no session and the new date. With the default clock,
        // finishCycle(90) records 11:58:30.
        backend.inProgress = false;
        backend.lastCheck = now.addSecs(-secondsAgo);
        backend.delegate->finishedUpdateCycle(std::nullopt);
    }
};

}  // namespace

TEST(UpdatesSettingsViewTest, ShowsEachStatusWithItsSymbolTitleAndAction) {
    UpdatesWorld w;
    w.view.show();
    // Not checked yet.
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusTitle"))->text(),
              QStringLiteral("Not checked yet"));
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusIcon"))->property("symbol").toString(),
              QStringLiteral("checkmark.circle.fill"));
    // Before the first check the pane offers checking and keeps installing and the last-checked
    // row out of sight. isHidden asks about the widget's own hidden flag, so a hidden parent would
    // not make these expectations pass.
    EXPECT_TRUE(checkButton(w.view)->isEnabled());
    EXPECT_TRUE(installButton(w.view)->isHidden());
    EXPECT_TRUE(w.view.findChild<QWidget*>(QStringLiteral("lastCheckedRow"))->isHidden());
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("installedVersion"))->text(), QStringLiteral("1.4.2"));

    // The click ends in the stub, which only marks a session as running. That leaves the pane in
    // its checking state for as long as the expectations below need it.
    ASSERT_TRUE(nemora::testing::clickThroughWindow(checkButton(w.view)));
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusTitle"))->text(),
              QStringLiteral("Checking for updates…"));
    EXPECT_TRUE(checkButton(w.view)->isLoading());
    EXPECT_FALSE(checkButton(w.view)->isEnabled());

    // The verdict comes first and the end of the cycle second. Only finishCycle clears the running
    // session and supplies the date that brings the last-checked row into view.
    w.backend.delegate->foundNoUpdate();
    // Zero seconds ago makes the last check equal to the pane's clock, hence "Just now" below.
    w.finishCycle(0);
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusTitle"))->text(),
              QStringLiteral("Nemora is up to date"));
    EXPECT_FALSE(w.view.findChild<QWidget*>(QStringLiteral("lastCheckedRow"))->isHidden());
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("lastChecked"))->text(), QStringLiteral("Just now"));

    // The delegate's call alone switches the pane; no new session is started in the stub. The
    // check button gives way to the install button.
    w.backend.delegate->foundValidUpdate(UpdateItem{QStringLiteral("1.5.0")});
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusTitle"))->text(),
              QStringLiteral("Version 1.5.0 is available"));
    // Blue, as the appearance shows it.
    QPalette dark;
    // Only the window colour is replaced, so that role is what has to tell a dark palette from a
    // light one.
    dark.setColor(QPalette::Window, QColor(Qt::black));
    EXPECT_EQ(UpdatesSettingsView::statusColor(w.manager.status(), dark), QColor(0x0A, 0x84, 0xFF));
    // A palette built from one colour uses it for the window as well, which makes this the light
    // case with its own shade of blue.
    EXPECT_EQ(UpdatesSettingsView::statusColor(w.manager.status(), QPalette(QColor(Qt::white))), QColor(0x00, 0x7A, 0xFF));
    EXPECT_FALSE(installButton(w.view)->isHidden());
    EXPECT_TRUE(checkButton(w.view)->isHidden());

    // An error besides a found version: failed, yet the install button stays.
    w.backend.delegate->aborted(UpdaterError{QString::fromLatin1(UpdaterError::backendDomain), 7,
                                             QStringLiteral("The download failed.")});
    // Stops the test here if the manager dropped the error, since the expectations below are about
    // how that error is shown.
    ASSERT_TRUE(w.manager.errorMessage());
    // The failure outranks the version found earlier in the status, while the version itself is
    // kept: that is why the title reports a failure and the install button is still offered at the
    // end.
    EXPECT_EQ(w.manager.status(), UpdateStatus::failed);
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusTitle"))->text(),
              QStringLiteral("The update check failed"));
    EXPECT_EQ(w.view.findChild<QLabel*>(QStringLiteral("updateStatusIcon"))->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_FALSE(errorLine(w.view)->isHidden());
    EXPECT_EQ(errorLine(w.view)->text(), QStringLiteral("The download failed."));
    EXPECT_FALSE(installButton(w.view)->isHidden());
}

TEST(UpdatesSettingsViewTest, TheCheckButtonRestsWhenTheUpdaterRefusesChecks) {
    UpdatesWorld w;
    // Writing to the stub's state notifies nobody, so refresh() is needed for the pane to read the
    // refusal.
    w.backend.canCheck = false;
    w.view.refresh();
    // Rules out the other reason for a disabled button: a check in progress disables it too, as
    // the first test shows.
    EXPECT_FALSE(w.manager.isChecking());
    EXPECT_FALSE(checkButton(w.view)->isEnabled());
}

TEST(UpdatesSettingsViewTest, SaysJustNowWithinAMinuteEitherSide) {
    struct Case {
        qint64 secondsAgo;
        bool justNow;
    };
    // The cases sit on both sides of the one-minute limit: 59 seconds ago is 11:59:01 and still
    // "Just now", 61 seconds ago is 11:58:59 and not. A negative value puts the check after now,
    // 12:00:30 for -30, as when the clock was set back.
    for (const Case c : {Case{59, true}, Case{61, false}, Case{-30, true}, Case{3 * 3600, false}}) {
        SCOPED_TRACE(c.secondsAgo);
        const QString text = UpdatesSettingsView::lastCheckedText(fixedNow.addSecs(-c.secondsAgo), fixedNow);
        // Compares only whether the phrase is "Just now", so one loop covers both outcomes; the
        // actual text is printed when a case fails.
        EXPECT_EQ(text == QStringLiteral("Just now"), c.justNow) << text.toStdString();
    }
    // 61 seconds come out as one whole minute in the singular, and 10800 seconds as three hours in
    // the plural.
    EXPECT_EQ(UpdatesSettingsView::lastCheckedText(fixedNow.addSecs(-61), fixedNow), QStringLiteral("1 minute ago"));
    EXPECT_EQ(UpdatesSettingsView::lastCheckedText(fixedNow.addSecs(-3 * 3600), fixedNow), QStringLiteral("3 hours ago"));
}

TEST(UpdatesSettingsViewTest, TheAutomaticCheckSwitchWritesTheUpdaterAndReportsChanges) {
    UpdatesWorld w;
    // The pane is the Settings window's page; the switch is pressed there.
    w.view.show();
    // The switch is pressed through the window, so the window has to be on screen before the click
    // is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.view));
    // The stub starts with automatic checks on, so the single click below can only turn them off.
    EXPECT_TRUE(w.view.findChild<QCheckBox*>(QStringLiteral("autoCheckForUpdates"))->isChecked());
    ASSERT_TRUE(clickThroughWindow(w.view.findChild<QCheckBox*>(QStringLiteral("autoCheckForUpdates"))));
    EXPECT_FALSE(w.backend.automatic);
    const auto reported = w.analytics.last(QStringLiteral("auto_update_check_changed"));
    // The result is dereferenced next, so a missing event has to end the test here.
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->properties.value(QStringLiteral("enabled"))->primitiveValue(), QVariant(false));
    // Exactly one event for one press: writing the setting back to the switch must not count as a
    // second change.
    EXPECT_EQ(w.analytics.count(QStringLiteral("auto_update_check_changed")), 1);
}

// With no release feed (as shipped), the pane in its Settings window says
// that no update source is configured and how to update instead; it claims
// no check, offers none and has no automatic checks to turn on.
TEST(UpdatesSettingsViewTest, WithoutAnUpdateSourceThePaneSaysSoAndOffersNoCheck) {
    QTemporaryDir scratch;
    // The defaults file lives in the temporary folder, so the test neither reads nor writes the
    // user's own settings.
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    RecordingAnalyticsReporter analytics;
    // A null backend is how the manager is told that there is no update source.
    SoftwareUpdateManager manager{nullptr, CurrentAppVersion{"1.4.2"}};
    // The startup probe is run on purpose: even after it, the pane must not claim that a check
    // took place.
    manager.probeForUpdatesOnStartup();
    auto* pane = new UpdatesSettingsView(manager, analytics, [] { return fixedNow.addSecs(300); });
    // The pages are passed in a list, with plain widgets standing for the first three so that the
    // Updates pane is fourth. The window is declared last and so destroyed before the manager,
    // analytics and defaults it works with.
    SettingsView window(defaults, analytics, {new QWidget, new QWidget, new QWidget, pane});
    window.selectTab(SettingsTab::updates);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    nemora::testing::drainEvents();

    // isVisible is true only when every ancestor is shown as well. Without this assertion, the
    // checks below that something is not visible would also pass on a pane that never appeared.
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("updateStatusTitle"))->text(),
              QStringLiteral("No update source is configured"));
    EXPECT_TRUE(pane->findChild<QLabel*>(QStringLiteral("updateNoSourceDetail"))->isVisible());
    EXPECT_TRUE(pane->findChild<QLabel*>(QStringLiteral("updateNoSourceDetail"))
                    ->text()
                    .contains(QStringLiteral("package manager")))
        << pane->findChild<QLabel*>(QStringLiteral("updateNoSourceDetail"))->text().toStdString();
    // The checkmark is the symbol shown before a first check, so it must not appear when checking
    // is impossible.
    EXPECT_NE(pane->findChild<QLabel*>(QStringLiteral("updateStatusIcon"))->property("symbol").toString(),
              QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(checkButton(*pane)->isVisible());
    EXPECT_FALSE(installButton(*pane)->isVisible());
    EXPECT_FALSE(pane->findChild<QWidget*>(QStringLiteral("lastCheckedRow"))->isVisible());
    EXPECT_FALSE(errorLine(*pane)->isVisible());
    // Disabled and unchecked together: a ticked box would suggest that automatic checks are
    // running.
    EXPECT_FALSE(pane->findChild<QCheckBox*>(QStringLiteral("autoCheckForUpdates"))->isEnabled());
    EXPECT_FALSE(pane->findChild<QCheckBox*>(QStringLiteral("autoCheckForUpdates"))->isChecked());
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("installedVersion"))->text(), QStringLiteral("1.4.2"));
    // Nothing on the pane says it is up to date or when it last checked.
    for (const QLabel* label : pane->findChildren<QLabel*>()) {
        // Hidden labels may still hold text from other states; only what the user can see counts
        // here.
        if (!label->isVisible()) continue;
        EXPECT_FALSE(label->text().contains(QStringLiteral("is up to date"))) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("Last checked"))) << label->text().toStdString();
    }
}

}  // namespace updates_settings_view_tests
