// The first-run welcome: the four features, and the three ways it ends.
#include "Features/Welcome/WelcomeView.h"

#include "Core/Services/ErrorPresenter.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Welcome/FirstRunFeatureCard.h"
#include "Support/FakeAccountSession.h"
#include "Support/NamedChild.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/TextFit.h"
#include "Support/WindowClick.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace welcome_view_tests {

using namespace nemora;
using nemora::testing::FakeAccountSession;
using nemora::testing::RecordingAnalyticsReporter;

namespace {

struct WelcomeWorld {
    FakeAccountSession session;
    ErrorPresenter errors;
    RecordingAnalyticsReporter analytics;
    int done = 0;
    std::unique_ptr<WelcomeView> view;

    void open() {
        view = std::make_unique<WelcomeView>(session, analytics, errors);
        QObject::connect(view.get(), &WelcomeView::completed, [this] { ++done; });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    SecondaryButton* continueButton() const {
        return &nemora::testing::namedChild<SecondaryButton>(*view, QStringLiteral("welcomeContinue"));
    }
};

}  // namespace

TEST(WelcomeViewTest, EndsFromContinueWhileSignedInFromLaterAndFromACompletedSignIn) {
    // Signed in from the start: the first step stays until continue, which ends it at once.
    WelcomeWorld signedIn;
    signedIn.session.setSignedIn(true);
    signedIn.open();
    EXPECT_EQ(signedIn.view->step(), WelcomeView::Step::welcome);
    EXPECT_EQ(signedIn.done, 0);
    ASSERT_TRUE(nemora::testing::clickThroughWindow(signedIn.continueButton()));
    EXPECT_EQ(signedIn.done, 1);
    EXPECT_EQ(signedIn.view->step(), WelcomeView::Step::welcome);

    // Not signed in: continue shows the sign-in step; "Later" ends it.
    WelcomeWorld later;
    later.open();
    ASSERT_TRUE(nemora::testing::clickThroughWindow(later.continueButton()));
    EXPECT_EQ(later.view->step(), WelcomeView::Step::signIn);
    EXPECT_EQ(later.done, 0);
    ASSERT_TRUE(
        nemora::testing::clickThroughWindow(later.view->findChild<QAbstractButton*>(QStringLiteral("laterButton"))));
    EXPECT_EQ(later.done, 1);
    EXPECT_TRUE(later.session.signInsStarted.empty());

    // The browser sign-in completing ends it without a click; signing out does nothing.
    WelcomeWorld browser;
    browser.open();
    browser.view->advance();
    browser.session.setSignedIn(true);
    EXPECT_EQ(browser.done, 1);
    browser.session.setSignedIn(false);
    EXPECT_EQ(browser.done, 1);
}

TEST(WelcomeViewTest, ShowsTheFourFeaturesInOrderWithinTheirWidth) {
    WelcomeWorld w;
    w.open();
    EXPECT_EQ(w.view->size(), QSize(WelcomeView::width, WelcomeView::height));
    QStringList titles;
    for (FirstRunFeatureCard* card : w.view->findChildren<FirstRunFeatureCard*>()) {
        titles << card->titleLabel()->text();
        EXPECT_LE(card->width(), FirstRunFeatureCard::maximumCardWidth);
        EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("subtitleLabel"))->wordWrap());
        EXPECT_FALSE(card->symbol().isEmpty());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Commit messages written for you"),
                                   QStringLiteral("Calm conflict resolution"), QStringLiteral("Undo and redo"),
                                   QStringLiteral("Drag and drop")}));
}

TEST(WelcomeViewTest, BothStepsShowEveryTextWhole) {
    WelcomeWorld w;
    w.open();
    EXPECT_EQ(nemora::testing::cutLabels(w.view.get()), QStringList()) << "the features";
    EXPECT_EQ(nemora::testing::unreachableButtons(w.view.get()), QStringList());
    w.view->advance();
    QCoreApplication::processEvents();
    EXPECT_EQ(nemora::testing::cutLabels(w.view.get()), QStringList()) << "the sign-in step";
    EXPECT_EQ(nemora::testing::unreachableButtons(w.view.get()), QStringList());
}

}  // namespace welcome_view_tests
