#pragma once

#include <QDialog>

class QAbstractButton;
class QStackedWidget;

namespace nemora {

class AccountSession;
class AnalyticsReporting;
class ErrorReporting;
class SecondaryButton;
class SignInAccountView;

// The first-run welcome: four features and a continue button, then the
// sign-in panel with a "Later" button. It ends by signalling `completed`,
// from continue while signed in, from "Later", or when a sign-in completes;
// the receiver ignores a repeated signal.
class WelcomeView : public QDialog {
    Q_OBJECT

public:
    enum class Step { welcome, signIn };

    static constexpr int width = 760;
    static constexpr int height = 580;

    WelcomeView(AccountSession& session, AnalyticsReporting& analytics, ErrorReporting& errors,
                QWidget* parent = nullptr);

    Step step() const { return step_; }
    // The continue button: done when signed in, else the sign-in step.
    void advance();

    SignInAccountView* signInView() const { return signIn_; }

signals:
    void completed();

private:
    QWidget* buildWelcomeStep();
    QWidget* buildSignInStep(AnalyticsReporting& analytics, ErrorReporting& errors);
    void connectControls();
    void done();

    AccountSession& session_;
    Step step_ = Step::welcome;
    QStackedWidget* steps_;
    SecondaryButton* continue_;
    QAbstractButton* later_;
    SignInAccountView* signIn_;
};

}  // namespace nemora
