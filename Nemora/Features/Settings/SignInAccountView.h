#pragma once

#include "Core/Services/Hosting/GitAuthProvider.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace nemora {

class AccountSession;
class AnalyticsReporting;
class ErrorReporting;

// The sign-in panel: a heading and one button per provider, which starts
// the browser sign-in. Both buttons rest while a sign-in is loading.
class SignInAccountView : public QWidget {
    Q_OBJECT

public:
    SignInAccountView(AccountSession& session, AnalyticsReporting& analytics, ErrorReporting& errors,
                      QWidget* parent = nullptr);

    void startSignIn(GitAuthProvider provider);

    QLabel* symbol() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // Drawn in the palette's text colour, again when the appearance changes.
    void paintSymbol();

    AccountSession& session_;
    AnalyticsReporting& analytics_;
    ErrorReporting& errors_;
    QPushButton* gitHub_;
    QPushButton* gitLab_;
    QLabel* symbol_ = nullptr;
};

}  // namespace nemora
