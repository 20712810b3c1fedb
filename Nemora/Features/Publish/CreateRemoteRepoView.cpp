/*
 * Builds the publish form and runs the create operation behind it. The inputs and the state fields
 * (provider, running flag, last error) are the source of truth, and refresh() derives the texts,
 * the error line and the confirm button from them, so a change of state is followed by a refresh.
 * publish() marks the form as busy and starts run(), which awaits the host's callback and then
 * either asks for dismissal or returns the form to editing. The form can be destroyed during that
 * wait, so run() checks for this before it touches a member again.
 */
#include "Features/Publish/CreateRemoteRepoView.h"

#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/FormText.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/DialogButtonRow.h"
#include "DesignSystem/Components/ErrorLabel.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

namespace nemora {

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    // One point below the default font; caption() goes two below it.
    font.setPointSizeF(font.pointSizeF() - 1);
    label->setFont(font);
    return label;
}

QLabel* caption(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() - 2);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CreateRemoteRepoView::CreateRemoteRepoView(const QString& defaultName, OnCreate onCreate, QWidget* parent,
                                           Clock& clock)
    : QWidget(parent), onCreate_(std::move(onCreate)) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    // The build steps come first, since connectControls() and refresh() use the widgets they
    // create. Their order is also the order from top to bottom.
    buildHeading(layout);
    buildFields(layout, defaultName);
    buildButtons(layout, clock);
    connectControls();
    refresh();
}

void CreateRemoteRepoView::buildHeading(QVBoxLayout* layout) {
    heading_ = new PlainLabel(this);
    QFont title = heading_->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setWeight(QFont::DemiBold);
    heading_->setFont(title);
    layout->addWidget(heading_);
    layout->addSpacing(6);
    subheading_ = new PlainLabel(this);
    subheading_->setWordWrap(true);
    subheading_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(subheading_);
    layout->addSpacing(24);
}

// The name, the visibility with its hint, and the error line.
void CreateRemoteRepoView::buildFields(QVBoxLayout* layout, const QString& defaultName) {
    layout->addWidget(fieldLabel(Localized(QStringLiteral("welcome.publish.nameLabel")), this));
    layout->addSpacing(6);
    // The proposed name is set before the signals are connected, so it triggers no refresh on a
    // half-built form.
    nameField_ = new QLineEdit(defaultName, this);
    nameField_->setObjectName(QStringLiteral("publishName"));
    nameField_->setPlaceholderText(Localized(QStringLiteral("welcome.publish.namePlaceholder")));
    layout->addWidget(nameField_);
    layout->addSpacing(20);

    layout->addWidget(fieldLabel(Localized(QStringLiteral("welcome.publish.visibilityLabel")), this));
    layout->addSpacing(6);
    visibility_ = new QTabBar(this);
    visibility_->setObjectName(QStringLiteral("visibilityPicker"));
    visibility_->setExpanding(true);
    visibility_->setDrawBase(false);
    // The order matters: isPrivate() takes index 1 for private. The first tab added becomes the
    // current one, so the form starts as public.
    visibility_->addTab(Localized(QStringLiteral("welcome.publish.public")));
    visibility_->addTab(Localized(QStringLiteral("welcome.publish.private")));
    layout->addWidget(visibility_);
    layout->addSpacing(8);
    hint_ = caption(this);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint_);

    error_ = new ErrorLabel(this);
    error_->setObjectName(QStringLiteral("publishError"));
    error_->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(error_);
    layout->addSpacing(32);
}

void CreateRemoteRepoView::buildButtons(QVBoxLayout* layout, Clock& clock) {
    auto* buttons = new DialogButtonRow(this, clock);
    cancel_ = buttons->cancelButton();
    confirm_ = buttons->confirmButton();
    layout->addWidget(buttons);
}

void CreateRemoteRepoView::connectControls() {
    // Typing can make the trimmed name empty or not, which switches the confirm button.
    connect(nameField_, &QLineEdit::textChanged, this, &CreateRemoteRepoView::refresh);
    connect(visibility_, &QTabBar::currentChanged, this, &CreateRemoteRepoView::refresh);
    connect(cancel_, &QAbstractButton::clicked, this, &CreateRemoteRepoView::dismissRequested);
    // The button and the Return key share publish(), whose own check drops a second trigger while
    // the first is still running.
    connect(confirm_, &QAbstractButton::clicked, this, &CreateRemoteRepoView::publish);
    // Return in the field, where the window does not route the button's key.
    connect(nameField_, &QLineEdit::returnPressed, this, &CreateRemoteRepoView::publish);
}

void CreateRemoteRepoView::setProvider(GitAuthProvider provider) {
    provider_ = provider;
    refresh();
}

void CreateRemoteRepoView::followProvider(GitHubAuthManager& manager) {
    // Takes over the present provider at once, as the signal reports only later changes.
    setProvider(manager.connectedProvider());
    connect(&manager, &GitHubAuthManager::connectedProviderChanged, this,
            [this, manager = &manager] { setProvider(manager->connectedProvider()); });
}

// A name of only spaces and tabs becomes empty and cannot be published.
QString CreateRemoteRepoView::trimmedName() const { return trimmedSpacesAndTabs(nameField_->text()); }

bool CreateRemoteRepoView::isPrivate() const { return visibility_->currentIndex() == 1; }

// Serves both as the enabled state of the confirm button and as the guard in publish(), so the
// Return key cannot get around a disabled button.
bool CreateRemoteRepoView::canCreate() const { return !trimmedName().isEmpty() && !isCreating_; }

void CreateRemoteRepoView::publish() {
    if (!canCreate() || !onCreate_) return;
    // Set before the operation starts, so that canCreate() refuses another one until run() resets
    // it.
    isCreating_ = true;
    // The error of an earlier attempt disappears as soon as a new one begins.
    createError_.reset();
    refresh();
    // run() catches every failure itself and shows it in the form.
    startDetached(run(trimmedName(), isPrivate()), logUnexpectedFailure);
}

QCoro::Task<void> CreateRemoteRepoView::run(QString name, bool isPrivate) {
    // Created before the first suspension, while the form certainly exists; after the wait it
    // tells whether the form still does.
    LifetimeGuard guard(this);
    // The outcome is kept in locals, which live in the coroutine frame and can be written even if
    // the form is gone.
    std::optional<QString> failure;
    bool published = false;
    try {
        auto creating = onCreate_(name, isPrivate);
        published = co_await std::move(creating);
    } catch (...) {
        const auto error = std::current_exception();
        // A cancellation leaves `failure` empty, so the form returns to editing without a message.
        if (!isCancellation(error)) failure = errorMessage(error);
    }
    // Closed meanwhile: the operation's own handling has the last word.
    if (!guard) co_return;
    // The busy flag stays set on success, which keeps the confirm button disabled while the form
    // is being dismissed.
    if (published) {
        emit dismissRequested();
        co_return;
    }
    isCreating_ = false;
    // Empty when the callback returned false without throwing, so no error line appears then.
    createError_ = failure;
    refresh();
}

// Safe to repeat, as it only writes what follows from the current state. It runs on each edit, tab
// change, provider change, and start or unsuccessful end of a publish.
void CreateRemoteRepoView::refresh() {
    const QString provider = displayName(provider_);
    heading_->setText(Localized(QStringLiteral("welcome.publish.heading"), provider));
    subheading_->setText(Localized(QStringLiteral("welcome.publish.subheading"), provider));
    hint_->setText(isPrivate() ? Localized(QStringLiteral("welcome.publish.privateHint"))
                               : Localized(QStringLiteral("welcome.publish.publicHint")));
    error_->setVisible(createError_.has_value());
    // Line breaks are kept, so an error of several lines stays readable.
    error_->setText(visibleText(createError_.value_or(QString()), LineBreaks::keep));
    confirm_->setTitle(isCreating_ ? Localized(QStringLiteral("welcome.publish.publishing"))
                                   : Localized(QStringLiteral("welcome.publish.confirm")));
    confirm_->setLoading(isCreating_);
    confirm_->setEnabled(canCreate());
}

}  // namespace nemora
