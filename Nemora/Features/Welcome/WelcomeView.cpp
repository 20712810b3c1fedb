/*
 * Runs a short welcome as two pages of a QStackedWidget, both built in the constructor. The
 * continue button moves from the feature page to the sign-in page, or finishes at once when the
 * session is already authenticated. The later button and a change to authenticated finish too, and
 * each of these ways goes through done(), which emits completed. The build methods set the button
 * pointers, so connectControls must run after them.
 */
#include "Features/Welcome/WelcomeView.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Settings/AccountSession.h"
#include "Features/Settings/SignInAccountView.h"
#include "Features/Welcome/AppIconView.h"
#include "Features/Welcome/FirstRunFeatureCard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int padding = 40;
constexpr int appIconSide = 96;

struct Feature {
    const char* symbol;
    const char* title;
    const char* subtitle;
};

// The cards appear in this order. The strings are read with fromLatin1, so an entry must stay
// within Latin-1; titles and subtitles are keys handed to the card as they stand.
constexpr Feature features[] = {
    {"pencil", "welcome.firstRun.aiCommit.title", "welcome.firstRun.aiCommit.subtitle"},
    {"checkmark.circle.fill", "welcome.firstRun.conflictResolution.title",
     "welcome.firstRun.conflictResolution.subtitle"},
    {"arrow.uturn.left", "welcome.firstRun.undoRedo.title", "welcome.firstRun.undoRedo.subtitle"},
    {"point.topleft.filled.down.to.point.bottomright.curvepath", "welcome.firstRun.dragDrop.title",
     "welcome.firstRun.dragDrop.subtitle"},
};

}  // namespace

WelcomeView::WelcomeView(AccountSession& session, AnalyticsReporting& analytics, ErrorReporting& errors,
                         QWidget* parent)
    : QDialog(parent), session_(session), steps_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("firstRunWelcome"));
    // These names mean the class constants, 760 and 580, which hide QWidget::width() and height()
    // here.
    setFixedSize(width, height);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(steps_);
    // The order of these two calls fixes the indexes: the welcome page is 0 and shows first, the
    // sign-in page is 1, which advance() selects by number.
    steps_->addWidget(buildWelcomeStep());
    steps_->addWidget(buildSignInStep(analytics, errors));
    connectControls();
}

// The app's icon and heading over the feature cards and Continue.
QWidget* WelcomeView::buildWelcomeStep() {
    auto* welcome = new QWidget(steps_);
    auto* column = new QVBoxLayout(welcome);
    column->setContentsMargins(padding, padding, padding, padding);
    // Tighter than the design's 32/24: our fonts run larger and the step must fit its fixed height.
    column->setSpacing(24);
    // Shares the spare height with the stretch at the end, which centres the content vertically.
    column->addStretch(1);
    auto* header = new QVBoxLayout();
    header->setSpacing(12);
    header->addWidget(new AppIconView(appIconSide, welcome), 0, Qt::AlignHCenter);
    auto* heading = new PlainLabel(Localized(QStringLiteral("welcome.firstRun.heading")), welcome);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 2);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    header->addWidget(heading);
    column->addLayout(header);
    auto* cards = new QVBoxLayout();
    cards->setSpacing(16);
    for (const Feature& feature : features) {
        auto* card = new FirstRunFeatureCard(QString::fromLatin1(feature.symbol), QString::fromLatin1(feature.title),
                                             QString::fromLatin1(feature.subtitle), welcome);
        card->setFixedWidth(FirstRunFeatureCard::maximumCardWidth);
        // A column of centred rows gives each its one-line height: the
        // wrapped subtitle needs the height its width calls for.
        card->setMinimumHeight(card->heightForWidth(FirstRunFeatureCard::maximumCardWidth));
        cards->addWidget(card, 0, Qt::AlignHCenter);
    }
    column->addLayout(cards);
    continue_ = new SecondaryButton(welcome);
    continue_->setObjectName(QStringLiteral("welcomeContinue"));
    continue_->setTitle(Localized(QStringLiteral("welcome.firstRun.continue")));
    continue_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(continue_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return welcome;
}

QWidget* WelcomeView::buildSignInStep(AnalyticsReporting& analytics, ErrorReporting& errors) {
    // The sign-in step, "Later" in its top-right corner.
    auto* signInPage = new QWidget(steps_);
    auto* grid = new QGridLayout(signInPage);
    grid->setContentsMargins(0, 0, 0, 0);
    signIn_ = new SignInAccountView(session_, analytics, errors, signInPage);
    // The margins belong to the panel and not to the grid, so the button in the same cell can sit
    // right in the page's corner.
    signIn_->setContentsMargins(padding, padding, padding, padding);
    grid->addWidget(signIn_, 0, 0);
    auto* later = new QPushButton(Localized(QStringLiteral("welcome.firstRun.later")), signInPage);
    later->setObjectName(QStringLiteral("welcomeLater"));
    later->setFlat(true);
    later->setCursor(Qt::PointingHandCursor);
    later_ = later;
    later_->setObjectName(QStringLiteral("laterButton"));
    // Sharing cell 0, 0 lays the button over the panel. It was created after the panel, so it is
    // higher in the stacking order and gets the clicks in its corner.
    grid->addWidget(later, 0, 0, Qt::AlignTop | Qt::AlignRight);
    return signInPage;
}

void WelcomeView::connectControls() {
    connect(continue_, &QAbstractButton::clicked, this, &WelcomeView::advance);
    connect(later_, &QAbstractButton::clicked, this, &WelcomeView::done);
    // Only changes count: a user signed in at the start still sees the first step.
    connect(&session_, &AccountSession::isAuthenticatedChanged, this, [this] {
        // A change to signed out must not end the welcome, hence the check. The connection holds
        // on both pages, so a sign-in that completes while the first page shows ends it as well.
        if (session_.isAuthenticated()) done();
    });
}

void WelcomeView::advance() {
    if (session_.isAuthenticated()) {
        done();
        return;
    }
    // step_ and the stack's index must change together, since step() reports the page from step_
    // alone.
    step_ = Step::signIn;
    steps_->setCurrentIndex(1);
}

// Only emits: it neither closes the dialog nor sets a result code. Having no parameter, it hides
// QDialog::done(int) inside this class.
void WelcomeView::done() {
    emit completed();
}

}  // namespace nemora
