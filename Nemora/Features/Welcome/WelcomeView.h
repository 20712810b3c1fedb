#pragma once

#include <QDialog>

#include <functional>

class QAbstractButton;
class QStackedWidget;

namespace nemora {

class AccountSession;
class AnalyticsReporting;
class ErrorReporting;
class FirstRunFeatureCard;
class SecondaryButton;
class SignInAccountView;

// The first-run welcome: four features and a continue button, then the
// sign-in panel with a "Later" button. It ends by calling `onDone`, from
// continue while signed in, from "Later", or when a sign-in completes; the
// receiver ignores a repeated call.
class WelcomeView : public QDialog {
    Q_OBJECT

public:
    enum class Step { welcome, signIn };

    static constexpr int width = 760;
    static constexpr int height = 580;

    WelcomeView(AccountSession& session, AnalyticsReporting& analytics, ErrorReporting& errors,
                std::function<void()> onDone, QWidget* parent = nullptr);

    Step step() const { return step_; }
    // The continue button: done when signed in, else the sign-in step.
    void advance();

    QList<FirstRunFeatureCard*> featureCards() const { return cards_; }
    SecondaryButton* continueButton() const { return continue_; }
    SignInAccountView* signInView() const { return signIn_; }

private:
    QWidget* buildWelcomeStep();
    QWidget* buildSignInStep(AnalyticsReporting& analytics, ErrorReporting& errors);
    void connectControls();
    void done();

    AccountSession& session_;
    std::function<void()> onDone_;
    Step step_ = Step::welcome;
    QStackedWidget* steps_;
    QList<FirstRunFeatureCard*> cards_;
    SecondaryButton* continue_;
    QAbstractButton* later_;
    SignInAccountView* signIn_;
};

}  // namespace nemora
