/*
 * Shows one of two stacked pages, the profile or the sign-in panel, as the session dictates. The
 * session's signals lead to refresh(), which picks the page and rebuilds the rows. The first show
 * starts loadAccount(), which returns no user: the outcome is read from the session again when it
 * signals. The session, error and analytics objects are held by reference and must outlive the
 * view.
 */
#include "Features/Settings/AccountSettingsView.h"

#include "Core/Services/Analytics/AccountAnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/ErrorPresentationPolicy.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"
#include "Features/Settings/AccountSession.h"
#include "Features/Settings/AccountSettingsRows.h"
#include "Features/Settings/SettingsRowsSection.h"
#include "Features/Settings/SignInAccountView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nemora {

AccountSettingsView::AccountSettingsView(AccountSession& session, ErrorReporting& errors, AnalyticsReporting& analytics,
                                         QWidget* parent)
    : QWidget(parent), session_(session), errors_(errors), analytics_(analytics), faces_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("accountSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(faces_);

    auto* scroll = new QScrollArea(faces_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    profilePage_ = new QWidget(scroll);
    auto* column = new QVBoxLayout(profilePage_);
    column->setContentsMargins(20, 20, 20, 20);
    profile_ = new SettingsRowsSection(Localized(QStringLiteral("settings.account.profileSection")), profilePage_);
    profile_->setObjectName(QStringLiteral("accountProfile"));
    column->addWidget(profile_);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    signOut_ = new SecondaryButton(profilePage_);
    signOut_->setObjectName(QStringLiteral("signOut"));
    signOut_->setTitle(Localized(QStringLiteral("settings.account.signOut")));
    signOut_->setIconName(QStringLiteral("system-log-out"));
    signOut_->setColor(DesignKit::Color::danger());
    actions->addWidget(signOut_);
    column->addLayout(actions);
    column->addStretch(1);
    scroll->setWidget(profilePage_);
    // The order of adding sets the page numbers refresh() relies on: the profile is 0, the sign-in
    // panel 1.
    faces_->addWidget(scroll);

    signIn_ = new SignInAccountView(session_, analytics_, errors_, faces_);
    faces_->addWidget(signIn_);

    connect(signOut_, &QAbstractButton::clicked, this, &AccountSettingsView::signOut);
    connect(&session_, &AccountSession::isAuthenticatedChanged, this, &AccountSettingsView::refresh);
    connect(&session_, &AccountSession::currentUserChanged, this, &AccountSettingsView::refresh);
    // The signals tell of later changes only, so the present state is read once by hand, after all
    // the widgets exist.
    refresh();
}

void AccountSettingsView::refresh() {
    faces_->setCurrentIndex(session_.isAuthenticated() ? 0 : 1);
    // The rows are rebuilt on the hidden page too; without a user they hold placeholders.
    profile_->setRows(AccountSettingsRows::profile(session_.currentUser()));
}

void AccountSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once per pane: a later sign-in loads its user on its own.
    if (loadStarted_) return;
    // Set before the task starts, so hiding the pane and showing it again during the load doesn't
    // start a second one.
    loadStarted_ = true;
    startDetached(loadAccount(), logUnexpectedFailure);
}

QCoro::Task<void> AccountSettingsView::loadAccount() {
    if (!session_.isAuthenticated()) co_return;
    // Taken before the first wait and asked again after it, because the view can be destroyed
    // while the fetch is suspended. Code that touches members after the wait belongs below that
    // last check.
    LifetimeGuard guard(this);
    // Called at once, while this view exists.
    ErrorReporting::Work work = [this]() -> QCoro::Task<void> {
        // A user who is already loaded ends the work without a request.
        if (session_.currentUser()) co_return;
        auto fetching = session_.fetchCurrentUser();
        co_await std::move(fetching);
    };
    // The fetch runs inside the error reporter, which gets the alert policy for its failures, so
    // this pane needs no handling of its own.
    auto running = errors_.runCatching(ErrorPresentationPolicy::alert, std::move(work));
    co_await std::move(running);
    guard.throwIfGone();
}

void AccountSettingsView::signOut() {
    // Tracked first, while the session still holds the account that is signing out.
    analytics_.track(AccountAnalyticsEvent::signedOut());
    session_.signOut();
}

}  // namespace nemora
