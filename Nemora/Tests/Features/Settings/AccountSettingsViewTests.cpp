// The Accounts pane over a fake account: placeholder rows until the user
// loads, one load per pane, sign-out reported first, the sign-in panel and
// its failures.
#include "Features/Settings/AccountSettingsView.h"

#include "Core/Services/ErrorPresenter.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Settings/SettingsRowsSection.h"
#include "Features/Settings/SignInAccountView.h"
#include "Support/FakeAccountSession.h"
#include "Support/NamedChild.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/SettingsRows.h"
#include "Support/TaskWait.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace account_settings_view_tests {

using namespace nemora;
using nemora::testing::FakeAccountSession;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::RecordingAnalyticsReporter;

namespace {

// Each call builds a fresh GitHubUser, so a test can change its copy, as one does by clearing the
// e-mail, without touching the value another test loads.
GitHubUser octocat() {
    GitHubUser user;
    user.login = QStringLiteral("octocat");
    user.email = QStringLiteral("octo@example.com");
    // At 18:44:36 UTC a zone six hours ahead is already on the 26th, so the 25 January expected
    // below is the UTC calendar date.
    user.createdAt = QDateTime(QDate(2011, 1, 25), QTime(18, 44, 36), Qt::UTC);
    return user;
}

// The fakes are declared before the view. Members are destroyed in reverse order, so the view goes
// first, while the session, presenter and reporter it was built on still exist.
struct AccountWorld {
    FakeAccountSession session;
    ErrorPresenter errors;
    RecordingAnalyticsReporter analytics;
    std::unique_ptr<AccountSettingsView> view;

    // Building the pane is a separate step so that a test can first put the session into the state
    // the pane should find: signed in or not, with or without a user, gated or failing.
    void open() {
        view = std::make_unique<AccountSettingsView>(session, errors, analytics);
        view->show();
    }
    // Reads one row of the profile section by its label. It dereferences the view, so open() has
    // to come first.
    QString value(const char* label) const {
        const auto* profile = &nemora::testing::namedChild<SettingsRowsSection>(*view, QStringLiteral("accountProfile"));
        return nemora::testing::settingsRowValue(*profile, QString::fromLatin1(label));
    }
    // The profile face is on view (its sign-out button with it).
    bool showsProfile() const {
        // isVisibleTo asks whether the button would show if the pane did, so the answer does not
        // depend on the window being on screen. The button is looked up by name and used
        // unchecked, so it has to exist in the signed-out state too.
        return view->findChild<SecondaryButton*>(QStringLiteral("signOut"))->isVisibleTo(view.get());
    }
};

}  // namespace

TEST(AccountSettingsViewTest, ShowsLoadingRowsThenTheLoadedUser) {
    AccountWorld w;
    ManualEvent gate;
    w.session.setSignedIn(true);
    // The gate keeps the load pending, which leaves time to look at the placeholder rows before
    // the user arrives.
    w.session.fetchGate = &gate;
    w.session.userToLoad = octocat();
    w.open();
    EXPECT_TRUE(w.showsProfile());
    EXPECT_EQ(w.session.fetches, 1);
    EXPECT_EQ(w.value("Username"), QStringLiteral("Loading…"));
    // While loading, the e-mail row already reads the same as for a user without a public address;
    // only the username row says that something is on its way.
    EXPECT_EQ(w.value("E-mail"), QStringLiteral("Not public"));
    EXPECT_EQ(w.value("Member since"), QStringLiteral("—"));

    gate.set();
    // The load finishes through the event loop, so the test has to run it until the session has
    // its user. The rows are read straight after that, with no further events.
    ASSERT_TRUE(processEventsUntil([&] { return w.session.currentUser().has_value(); }));
    EXPECT_EQ(w.value("Username"), QStringLiteral("@octocat"));
    EXPECT_EQ(w.value("E-mail"), QStringLiteral("octo@example.com"));
    // The expected text is built with the same default locale, so the test does not depend on the
    // language of the machine it runs on.
    EXPECT_EQ(w.value("Member since"), QLocale().toString(QDate(2011, 1, 25), QLocale::LongFormat));

    // No public e-mail.
    GitHubUser hidden = octocat();
    hidden.email.reset();
    // Replacing the user on an open pane must refresh the row at once, because no events are
    // processed before it is read.
    w.session.setUser(hidden);
    EXPECT_EQ(w.value("E-mail"), QStringLiteral("Not public"));
}

// Three worlds cover the decision to load: signed in with a user present (no fetch), signed in
// without one (a fetch, here a failing one) and signed out (no fetch).
TEST(AccountSettingsViewTest, LoadsOnlyWhenSignedInWithoutAUserAndShowsAFailure) {
    AccountWorld w;
    w.session.setSignedIn(true);
    w.session.setUser(octocat());
    w.open();
    // A load could be queued rather than started inside open(). Running the pending events first
    // gives it the chance to happen, so a count of zero means something.
    nemora::testing::drainEvents();
    EXPECT_EQ(w.session.fetches, 0);

    AccountWorld failing;
    failing.session.setSignedIn(true);
    // The failure is handed over as an exception, and the text the presenter shows is the one from
    // its what().
    failing.session.fetchFailure = std::make_exception_ptr(std::runtime_error("The token was revoked"));
    failing.open();
    ASSERT_TRUE(processEventsUntil([&] { return failing.errors.isShowing(); }));
    EXPECT_EQ(failing.errors.message(), QStringLiteral("The token was revoked"));
    // A failed load leaves the session without a user, so the row stays on its placeholder.
    EXPECT_EQ(failing.value("Username"), QStringLiteral("Loading…"));

    AccountWorld signedOut;
    signedOut.open();
    nemora::testing::drainEvents();
    EXPECT_EQ(signedOut.session.fetches, 0);
    EXPECT_FALSE(signedOut.showsProfile());
}

TEST(AccountSettingsViewTest, SignOutIsReportedBeforeTheCallAndSwitchesToTheSignInPanel) {
    AccountWorld w;
    w.session.setSignedIn(true);
    w.session.setUser(octocat());
    w.open();
    QStringList reportedBeforeCall;
    // The callback copies the reported names at the moment the session is asked to sign out.
    // Looking at the reporter only after the click could not tell which of the two came first.
    w.session.onSignOut = [&] { reportedBeforeCall = w.analytics.names(); };
    QTest::mouseClick(w.view->findChild<SecondaryButton*>(QStringLiteral("signOut")), Qt::LeftButton);
    EXPECT_EQ(w.session.signOuts, 1);
    // Comparing the whole list also shows that nothing else was reported up to that point.
    EXPECT_EQ(reportedBeforeCall, QStringList{QStringLiteral("auth_signed_out")});
    EXPECT_FALSE(w.showsProfile());

    // Signing in while the pane stays open: the profile, filled once the user loads.
    w.session.setSignedIn(true);
    EXPECT_TRUE(w.showsProfile());
    // The placeholder shows that the user from before the sign-out is no longer on the rows,
    // although the pane was never rebuilt.
    EXPECT_EQ(w.value("Username"), QStringLiteral("Loading…"));
    w.session.setUser(octocat());
    EXPECT_EQ(w.value("Username"), QStringLiteral("@octocat"));
}

TEST(SignInAccountViewTest, StartsTheProviderSignInAndRestsWhileOneIsLoading) {
    FakeAccountSession session;
    ErrorPresenter errors;
    RecordingAnalyticsReporter analytics;
    SignInAccountView view(session, analytics, errors);
    view.show();

    // GitLab is pressed before GitHub, so the expected order shows that each button passes its own
    // provider. The second press also needs the buttons to stay enabled after the first, since
    // only setLoading disables them here.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("signInWithGitLab")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("signInWithGitHub")), Qt::LeftButton);
    EXPECT_EQ(session.signInsStarted, (std::vector<GitAuthProvider>{GitAuthProvider::gitlab, GitAuthProvider::github}));
    // Both presses can report this event and last() gives the latest, so the source is checked for
    // the GitHub press. The assertion guards the dereference that follows.
    const auto started = analytics.last(QStringLiteral("auth_sign_in_started"));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->properties.value(QStringLiteral("source"))->primitiveValue(), QVariant(QStringLiteral("settings")));

    session.setLoading(true);
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("signInWithGitHub"))->isEnabled());
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("signInWithGitLab"))->isEnabled());
    session.setLoading(false);
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("signInWithGitHub"))->isEnabled());

    // No account backend: the failure is shown, nothing else happens.
    session.signInFailure = std::make_exception_ptr(std::runtime_error("No account service is configured."));
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("signInWithGitHub")), Qt::LeftButton);
    // No events are processed after the press, so the failure has to reach the presenter within
    // the click itself.
    EXPECT_TRUE(errors.isShowing());
    EXPECT_EQ(errors.message(), QStringLiteral("No account service is configured."));
    // The count stays at the two earlier presses, so a refused attempt is not recorded as started.
    EXPECT_EQ(session.signInsStarted.size(), 2u);
}

// A build with an account service promises password-free pushes; one without
// says there is none and that push and pull do not need it.
TEST(SignInAccountViewTest, TheSubtitleSaysWhetherAnAccountServiceIsConfigured) {
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        FakeAccountSession session;
        // The flag is set before the view is built, so the subtitle is right from the start and
        // needs no later update.
        session.accountServiceConfigured = configured;
        ErrorPresenter errors;
        RecordingAnalyticsReporter analytics;
        SignInAccountView view(session, analytics, errors);
        const QLabel* subtitle = view.findChild<QLabel*>(QStringLiteral("signInSubtitle"));
        ASSERT_TRUE(subtitle);
        // Both phrases are checked for each build: with a service the first must be there and the
        // second absent, without one the reverse. A subtitle holding both or neither fails.
        EXPECT_EQ(subtitle->text().contains(QStringLiteral("without typing a password")), configured);
        EXPECT_EQ(subtitle->text().contains(QStringLiteral("No account service is configured")), !configured);
    }
}

}  // namespace account_settings_view_tests
