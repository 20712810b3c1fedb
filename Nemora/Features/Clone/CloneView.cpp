/*
 * Collects a repository address and a folder, then runs the host's clone coroutine and mirrors its
 * state in the widgets. The state lives in a few members (destination, running flag, last error,
 * last progress), and the methods that change them call refresh(), which derives the widgets' look
 * from them. startClone() checks and resets that state before it launches run(); run() feeds
 * progress back through setProgress() and ends by asking for dismissal or by returning the form to
 * its idle state with the inputs intact.
 */
#include "Features/Clone/CloneView.h"

#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/FormText.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/DialogButtonRow.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/ErrorLabel.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/PlainLabel.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace nemora {

namespace {

// The progress bar's range. refresh() scales the fraction by it, so 50 percent becomes 0.5 and
// then step 500.
constexpr int progressSteps = 1000;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    font.setPointSizeF(font.pointSizeF() - 1);
    label->setFont(font);
    return label;
}

QLabel* symbolLabel(const QString& symbol, QWidget* parent) {
    auto* label = new PlainLabel(parent);
    // The icon is rendered once, with the text colour and pixel ratio the parent has at this
    // moment.
    label->setPixmap(SystemSymbol::pixmap(symbol, 16, parent->palette().color(QPalette::WindowText),
                                          parent->devicePixelRatioF()));
    return label;
}

QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() - 2);
    return font;
}

// The chosen folder's path on a soft rounded fill.
class FolderField : public ElidedLabel {
public:
    // The margins hold the text clear of the rounded fill's edge.
    explicit FolderField(QWidget* parent) : ElidedLabel(Qt::ElideMiddle, parent) { setContentsMargins(8, 6, 8, 6); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A faint tint of the text colour, read at each paint, so the fill suits light and dark
        // palettes alike.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // Ends this painter before the base class paints the text over the fill, since a widget
        // can have only one active painter at a time.
        painter.end();
        ElidedLabel::paintEvent(event);
    }
};

}  // namespace

QString CloneView::statusDescription(const kelvane::CloneProgress& progress, const QLocale& locale) {
    const QString stage = QString::fromStdString(progress.stage);
    // Both counts must be present; with either missing, a known percent is left out as well. The
    // test is for presence, not value, so a count of zero is still printed.
    if (!progress.completed || !progress.total) return stage + QChar(0x2026);
    const QString counts = locale.toString(static_cast<qlonglong>(*progress.completed)) + QLatin1Char('/') +
                           locale.toString(static_cast<qlonglong>(*progress.total));
    if (!progress.percent) return stage + QStringLiteral(": ") + counts;
    return stage + QStringLiteral(": ") + QString::number(*progress.percent) + QStringLiteral("% (") + counts +
           QLatin1Char(')');
}

std::optional<double> CloneView::fractionCompleted(const kelvane::CloneProgress& progress) {
    // Zero percent gives 0.0, which differs from no percent at all; refresh() draws both as an
    // empty bar.
    if (!progress.percent) return std::nullopt;
    return static_cast<double>(*progress.percent) / 100.0;
}

CloneView::CloneView(OnClone onClone, QWidget* parent, Clock& clock) : QWidget(parent), onClone_(std::move(onClone)) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);
    // The builders assign the widget pointers, which have no initial values, so they must run
    // before connectControls() and refresh() use them.
    buildFields(layout);
    buildFeedback(layout);
    buildButtons(layout, clock);
    connectControls();
    refresh();
}

// The address, and the folder with its browse button.
void CloneView::buildFields(QVBoxLayout* layout) {
    layout->addWidget(fieldLabel(Localized(QStringLiteral("welcome.clone.urlLabel")), this));
    layout->addSpacing(6);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(symbolLabel(QStringLiteral("cloud"), this));
    urlField_ = new QLineEdit(this);
    urlRow->addWidget(urlField_, 1);
    layout->addLayout(urlRow);
    layout->addSpacing(20);

    layout->addWidget(fieldLabel(Localized(QStringLiteral("welcome.clone.destinationLabel")), this));
    layout->addSpacing(6);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(symbolLabel(QStringLiteral("folder"), this));
    // Stored as a plain QLabel pointer but cast back to ElidedLabel in refresh(), so whatever
    // replaces this must still derive from ElidedLabel. The same holds for status_.
    folder_ = new FolderField(this);
    folderRow->addWidget(folder_, 1);
    browse_ = new QPushButton(Localized(QStringLiteral("welcome.clone.browse")), this);
    folderRow->addWidget(browse_);
    layout->addLayout(folderRow);
}

// The error line and the progress of a running clone.
void CloneView::buildFeedback(QVBoxLayout* layout) {
    error_ = new ErrorLabel(this);
    error_->setObjectName(QStringLiteral("cloneError"));
    error_->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(error_);

    // One container for the bar and its caption, so that refresh() shows or hides both with a
    // single call.
    progressRow_ = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 10, 0, 0);
    progressLayout->setSpacing(6);
    progressBar_ = new QProgressBar(progressRow_);
    progressBar_->setObjectName(QStringLiteral("cloneProgress"));
    progressBar_->setRange(0, progressSteps);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    status_ = new ElidedLabel(Qt::ElideRight, progressRow_);
    status_->setFont(captionFont(font()));
    status_->setForegroundRole(QPalette::PlaceholderText);
    progressLayout->addWidget(progressBar_);
    progressLayout->addWidget(status_);
    layout->addWidget(progressRow_);
    layout->addSpacing(32);
}

void CloneView::buildButtons(QVBoxLayout* layout, Clock& clock) {
    auto* buttons = new DialogButtonRow(this, clock);
    cancel_ = buttons->cancelButton();
    clone_ = buttons->confirmButton();
    clone_->setObjectName(QStringLiteral("cloneButton"));
    layout->addWidget(buttons);
}

void CloneView::connectControls() {
    connect(urlField_, &QLineEdit::textChanged, this, &CloneView::refresh);
    // Return skips the clone button and its disabled state, so it relies on the checks in
    // startClone().
    connect(urlField_, &QLineEdit::returnPressed, this, &CloneView::startClone);
    connect(browse_, &QAbstractButton::clicked, this, &CloneView::chooseFolder);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // Repeats the rule behind the disabled button: no dismissal is requested from here while a
        // clone runs.
        if (!isCloning_) emit dismissRequested();
    });
    connect(clone_, &QAbstractButton::clicked, this, &CloneView::startClone);
}

void CloneView::setProvider(GitAuthProvider provider) {
    provider_ = provider;
    refresh();
}

void CloneView::followProvider(GitHubAuthManager& manager) {
    // Takes the current provider first, because the signal reports only later changes. With this
    // as the connection's context, Qt drops the connection when the form is destroyed.
    setProvider(manager.connectedProvider());
    connect(&manager, &GitHubAuthManager::connectedProviderChanged, this,
            [this, manager = &manager] { setProvider(manager->connectedProvider()); });
}

// Trims on reading and leaves the field as typed, so the cursor and text are not disturbed during
// editing.
QString CloneView::trimmedURL() const { return trimmedSpacesAndTabs(urlField_->text()); }

void CloneView::setDestination(const QString& folder) {
    // An empty path keeps the earlier choice; once a folder is set, the form never goes back to
    // having none.
    if (folder.isEmpty()) return;
    destination_ = folder;
    refresh();
}

// An address of spaces and tabs alone counts as empty. A running clone is not considered here, so
// callers check isCloning_ themselves.
bool CloneView::canClone() const { return !trimmedURL().isEmpty() && destination_.has_value(); }

void CloneView::chooseFolder() {
    // A dialog of its own, not a nested loop: the form and its window keep
    // painting; a cancelled choice changes nothing.
    auto* dialog = new QFileDialog(this, Localized(QStringLiteral("welcome.clone.destinationLabel")));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) { setDestination(folder); });
    dialog->open();
}

void CloneView::startClone() {
    // Covers an empty onClone_ too, as calling an empty std::function would throw.
    if (!destination_ || !canClone() || isCloning_ || !onClone_) return;
    // Set before run() starts, so a second Return or click is turned away. The old error and
    // progress are cleared before refresh(), which then shows the starting text instead of the
    // last attempt's result.
    isCloning_ = true;
    cloneError_.reset();
    cloneProgress_.reset();
    refresh();
    // run() catches every failure itself and shows it in the form.
    startDetached(run(trimmedURL(), *destination_), logUnexpectedFailure);
}

// The arguments are taken by value because the coroutine can outlive the call in startClone().
// Editing the address or choosing another folder meanwhile does not affect the running clone.
QCoro::Task<void> CloneView::run(QString url, QString folder) {
    LifetimeGuard guard(this);
    QPointer<CloneView> self(this);
    // The handler may be kept by the operation after the form is gone, so it holds a QPointer and
    // drops late reports. It updates widgets, so it must be called on the GUI thread.
    ProgressHandler onProgress = [self](const kelvane::CloneProgress& progress) {
        if (self) self->setProgress(progress);
    };
    // Kept until after the guard check, so success and failure both pass it before any member is
    // touched.
    std::exception_ptr failure;
    try {
        auto cloning = onClone_(url, folder, onProgress);
        co_await std::move(cloning);
    } catch (...) {
        failure = std::current_exception();
    }
    // The form may have been destroyed while the clone was suspended; from here on, members are
    // used only if it still exists.
    if (!guard) co_return;
    if (!failure) {
        // Left cloning: the form is closing.
        emit dismissRequested();
        co_return;
    }
    isCloning_ = false;
    // A cancellation is not shown as an error: the form simply becomes usable again.
    if (!isCancellation(failure)) cloneError_ = errorMessage(failure);
    refresh();
}

void CloneView::setProgress(const kelvane::CloneProgress& progress) {
    cloneProgress_ = progress;
    refresh();
}

// Safe to repeat, since it only copies state to widgets. It runs on each edit of the address, so
// it must not set that field's text: textChanged would call it again.
void CloneView::refresh() {
    urlField_->setPlaceholderText(Localized(QStringLiteral("welcome.clone.urlPlaceholder"), host(provider_)));
    auto* folder = static_cast<ElidedLabel*>(folder_);
    // Native separators are for display only; destination_ keeps the path as it was given.
    folder->setFullText(destination_ ? QDir::toNativeSeparators(*destination_)
                                     : Localized(QStringLiteral("welcome.clone.chooseFolder")));
    folder_->setForegroundRole(destination_ ? QPalette::WindowText : QPalette::PlaceholderText);
    error_->setVisible(cloneError_.has_value());
    error_->setText(visibleText(cloneError_.value_or(QString()), LineBreaks::keep));
    progressRow_->setVisible(isCloning_);
    static_cast<ElidedLabel*>(status_)->setFullText(cloneProgress_
                                                        ? statusDescription(*cloneProgress_, QLocale())
                                                        : Localized(QStringLiteral("welcome.clone.starting")));
    // Without a report, or with one that has no percent, the bar stays at zero while the caption
    // still tells the stage.
    const double fraction = cloneProgress_ ? fractionCompleted(*cloneProgress_).value_or(0.0) : 0.0;
    progressBar_->setValue(static_cast<int>(fraction * progressSteps));
    cancel_->setEnabled(!isCloning_);
    clone_->setTitle(isCloning_ ? Localized(QStringLiteral("welcome.clone.cloning"))
                                : Localized(QStringLiteral("sidebar.command.clone")));
    clone_->setLoading(isCloning_);
    // canClone() stays true during a clone because the inputs remain, hence the separate test.
    clone_->setEnabled(canClone() && !isCloning_);
}

}  // namespace nemora
