#pragma once

#include <QCoroTask>
#include <QWidget>

class QStackedWidget;

namespace nemora {

class AccountSession;
class AnalyticsReporting;
class ErrorReporting;
class SecondaryButton;
class SettingsRowsSection;
class SignInAccountView;

// The Accounts pane: the signed-in account's profile rows and a sign-out
// button, or the sign-in panel while nobody is signed in. When shown it
// loads the user once if the account has none yet.
class AccountSettingsView : public QWidget {
    Q_OBJECT

public:
    AccountSettingsView(AccountSession& session, ErrorReporting& errors, AnalyticsReporting& analytics,
                        QWidget* parent = nullptr);

    // Loads the signed-in user when none is loaded; failures go to the error
    // presenter, cancellations nowhere.
    QCoro::Task<void> loadAccount();
    void signOut();

    SignInAccountView* signInView() const { return signIn_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AccountSession& session_;
    ErrorReporting& errors_;
    AnalyticsReporting& analytics_;
    QStackedWidget* faces_;
    QWidget* profilePage_;
    SettingsRowsSection* profile_;
    SecondaryButton* signOut_;
    SignInAccountView* signIn_;
    bool loadStarted_ = false;
};

}  // namespace nemora
