/*
 * Lays out the sign-in panel and starts the chosen provider's sign-in. A button click goes through
 * startSignIn(), which reports the attempt and hands over to the session; a failure to start
 * becomes an alert. From then on the panel only follows the session's loading signal, which locks
 * or frees the buttons. The account symbol is a pixmap and so has to be painted again when the
 * palette changes.
 */
#include "Features/Settings/SignInAccountView.h"

#include "Core/Services/Analytics/AccountAnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Settings/AccountSession.h"
#include "Features/Settings/SettingsForm.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int subtitleWidth = 320;
constexpr int accountSymbolSide = 48;

}  // namespace

SignInAccountView::SignInAccountView(AccountSession& session, AnalyticsReporting& analytics, ErrorReporting& errors,
                                     QWidget* parent)
    : QWidget(parent), session_(session), analytics_(analytics), errors_(errors) {
    setObjectName(QStringLiteral("signInAccount"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch(1);

    symbol_ = new PlainLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    paintSymbol();
    layout->addWidget(symbol_);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(12);
    auto* heading = new PlainLabel(Localized(QStringLiteral("settings.account.connectGitHub")), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    texts->addWidget(heading);
    // Without an account service the promise of password-free pushes would be false.
    const QString subtitleKey = session_.canSignIn() ? QStringLiteral("settings.account.signInSubtitle")
                                                     : QStringLiteral("settings.account.noServiceSubtitle");
    QLabel* subtitle = SettingsForm::secondaryLabel(Localized(subtitleKey), this);
    subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    // Centred in its column, a wrapped label would get its one-line height
    // and lose its last lines: it is given the size its width calls for.
    subtitle->setFixedWidth(subtitleWidth);
    // Word wrap has to be on before this call, since the height wanted is that of the text broken
    // into lines at 320 pixels.
    subtitle->setMinimumHeight(subtitle->heightForWidth(subtitleWidth));
    texts->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addLayout(texts);

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(12);
    gitHub_ = new QPushButton(Localized(QStringLiteral("settings.account.signInWithGitHub")), this);
    gitHub_->setObjectName(QStringLiteral("signInWithGitHub"));
    gitLab_ = new QPushButton(Localized(QStringLiteral("settings.account.signInWithGitLab")), this);
    gitLab_->setObjectName(QStringLiteral("signInWithGitLab"));
    for (QPushButton* button : {gitHub_, gitLab_}) {
        button->setCursor(Qt::PointingHandCursor);
        // Clicking a button does not take the keyboard focus, and the Tab key passes both by.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(220);
        buttons->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(gitHub_, &QPushButton::clicked, this, [this] { startSignIn(GitAuthProvider::github); });
    connect(gitLab_, &QPushButton::clicked, this, [this] { startSignIn(GitAuthProvider::gitlab); });
    connect(&session_, &AccountSession::isLoadingChanged, this, &SignInAccountView::refresh);
    // The session may already be loading when the panel is made, and no signal would tell of that.
    refresh();
}

void SignInAccountView::paintSymbol() {
    // The pointer is null until the constructor has made the label, and a palette change may
    // arrive before then.
    if (!symbol_) return;
    QColor tint = palette().color(QPalette::WindowText);
    // The text colour at 55 percent opacity, which makes the symbol fainter than the heading in
    // light and dark palettes alike.
    tint.setAlphaF(0.55);
    symbol_->setPixmap(SystemSymbol::pixmap(QStringLiteral("avatar-default"), accountSymbolSide, tint, devicePixelRatioF()));
    symbol_->setProperty("tint", tint);
}

void SignInAccountView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbol();
}

// The attempt is reported before the flow begins, so one that fails to start is counted as well.
void SignInAccountView::startSignIn(GitAuthProvider provider) {
    analytics_.track(AccountAnalyticsEvent::signInStarted(AnalyticsSource::settings));
    // Qt does not support exceptions leaving a slot, so whatever the session throws ends here.
    // Only the start is covered: a failure after startOAuthFlow() has returned does not pass
    // through this block.
    try {
        session_.startOAuthFlow(provider);
    } catch (...) {
        // Without an account backend there is nothing to sign in to: say so.
        errors_.showAlert(std::current_exception());
    }
}

void SignInAccountView::refresh() {
    const bool loading = session_.isLoading();
    // Both buttons follow the one loading state, so a second provider cannot be clicked while the
    // first is under way.
    gitHub_->setEnabled(!loading);
    gitLab_->setEnabled(!loading);
}

}  // namespace nemora
