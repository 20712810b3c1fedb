/*
 * Shows the state of software updates and passes the user's actions to the update manager. The
 * constructor builds the widgets, connects the controls, subscribes to the manager and fills the
 * pane once. After that everything goes in a circle: a button or the checkbox calls the manager,
 * the manager signals a change, and refresh() reads its whole state again. The pane itself
 * remembers just the last known automatic check setting, to tell a real change from a repeated
 * one. Showing the pane refreshes it too, because the time since the last check grows without any
 * signal.
 */
#include "Features/Settings/UpdatesSettingsView.h"

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/RelativeDateFormatter.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nemora {

namespace {

// The limit itself is outside: 59 seconds still reads as just now, 60 seconds gets a relative
// phrase.
constexpr qint64 justNowSeconds = 60;
constexpr int statusIconSide = 32;

// Starts empty, as refresh() supplies the text. Selection by mouse lets the user copy a value such
// as the version.
QLabel* valueLabel(QWidget* parent) {
    QLabel* label = SettingsForm::secondaryLabel(QString(), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// An empty clock is replaced by the system's. The automatic check setting is read here so that the
// first toggle has something to be compared with.
UpdatesSettingsView::UpdatesSettingsView(SoftwareUpdateManager& manager, AnalyticsReporting& analytics, WallClock now,
                                         QWidget* parent)
    : QWidget(parent), manager_(manager), analytics_(analytics),
      now_(now ? std::move(now) : WallClock([] { return QDateTime::currentDateTime(); })),
      lastAutoCheck_(manager.automaticallyChecksForUpdates()) {
    setObjectName(QStringLiteral("updatesSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    outer->addWidget(form);
    // Both sections come before the first refresh(), which writes to widgets from each of them
    // without testing for null.
    buildStatusSection(form);
    buildInstallationSection(form);
    form->finish();

    connectControls();
    observeManager();
    refresh();
}

void UpdatesSettingsView::buildStatusSection(SettingsForm* form) {
    // The empty title leaves out the header above the box; the larger heading below stands inside
    // it instead.
    QVBoxLayout* status = form->addSection(QString());
    auto* heading = new PlainLabel(Localized(QStringLiteral("settings.updates.heading")), form);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    status->addWidget(heading);
    status->addWidget(SettingsForm::secondaryLabel(Localized(QStringLiteral("settings.updates.subheading")), form));
    status->addLayout(buildStatusRow(form));

    installedVersion_ = valueLabel(form);
    installedVersion_->setObjectName(QStringLiteral("installedVersion"));
    SettingsForm::addLabelledRow(status, Localized(QStringLiteral("settings.updates.installedVersion")),
                                 installedVersion_);
    // A widget of its own and not a labelled row, because that helper returns a layout, which
    // cannot be hidden. Hiding this widget removes the label and the value together.
    lastCheckedRow_ = new QWidget(form);
    lastCheckedRow_->setObjectName(QStringLiteral("lastCheckedRow"));
    auto* lastRow = new QHBoxLayout(lastCheckedRow_);
    lastRow->setContentsMargins(0, 0, 0, 0);
    lastRow->addWidget(new PlainLabel(Localized(QStringLiteral("settings.updates.lastChecked")), lastCheckedRow_));
    lastRow->addStretch(1);
    lastChecked_ = valueLabel(lastCheckedRow_);
    lastChecked_->setObjectName(QStringLiteral("lastChecked"));
    lastRow->addWidget(lastChecked_);
    status->addWidget(lastCheckedRow_);
}

// The status icon and texts, with the check and install buttons.
QHBoxLayout* UpdatesSettingsView::buildStatusRow(SettingsForm* form) {
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(16);
    statusIcon_ = new PlainLabel(form);
    statusIcon_->setObjectName(QStringLiteral("updateStatusIcon"));
    statusIcon_->setFixedSize(statusIconSide, statusIconSide);
    statusRow->addWidget(statusIcon_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    statusTitle_ = new PlainLabel(form);
    statusTitle_->setObjectName(QStringLiteral("updateStatusTitle"));
    QFont titleFont = statusTitle_->font();
    titleFont.setBold(true);
    statusTitle_->setFont(titleFont);
    texts->addWidget(statusTitle_);
    // The text never changes after this; refresh() only shows or hides it.
    noSource_ = SettingsForm::secondaryLabel(Localized(QStringLiteral("settings.updates.noSourceDetail")), form);
    noSource_->setObjectName(QStringLiteral("updateNoSourceDetail"));
    noSource_->setWordWrap(true);
    texts->addWidget(noSource_);
    error_ = new PlainLabel(form);
    error_->setObjectName(QStringLiteral("updateError"));
    error_->setWordWrap(true);
    texts->addWidget(error_);
    // The texts take the spare width, which keeps the buttons at the right edge.
    statusRow->addLayout(texts, 1);
    check_ = new SecondaryButton(form);
    check_->setObjectName(QStringLiteral("checkForUpdates"));
    check_->setTitle(Localized(QStringLiteral("settings.updates.checkButton")));
    check_->setIconName(QStringLiteral("arrow.clockwise"));
    check_->setColor(DesignKit::Color::blue());
    install_ = new PrimaryButton(form);
    install_->setObjectName(QStringLiteral("installUpdate"));
    install_->setTitle(Localized(QStringLiteral("settings.updates.installButton")));
    install_->setIconName(QStringLiteral("arrow.down"));
    install_->setColor(DesignKit::Color::green());
    statusRow->addWidget(check_);
    // Both buttons sit in the row, and refresh() shows at most one of them: install once a version
    // has been found, check otherwise.
    statusRow->addWidget(install_);
    return statusRow;
}

void UpdatesSettingsView::buildInstallationSection(SettingsForm* form) {
    QVBoxLayout* installation = form->addSection(Localized(QStringLiteral("settings.updates.installationSection")));
    autoCheck_ = new QCheckBox(Localized(QStringLiteral("settings.updates.autoCheck")), form);
    autoCheck_->setObjectName(QStringLiteral("autoCheckForUpdates"));
    autoCheck_->setCursor(Qt::PointingHandCursor);
    installation->addWidget(autoCheck_);
}

void UpdatesSettingsView::connectControls() {
    // The clicks go straight to the manager. Nothing is changed in the pane here; the result comes
    // back through the signals connected in observeManager().
    connect(check_, &QAbstractButton::clicked, &manager_, &SoftwareUpdateManager::checkForUpdates);
    connect(install_, &QAbstractButton::clicked, &manager_, &SoftwareUpdateManager::installUpdate);
    connect(autoCheck_, &QCheckBox::toggled, this, [this](bool on) {
        manager_.setAutomaticallyChecksForUpdates(on);
        // The setting is read back because the manager decides what is kept. If it was off, the
        // user ticks the box and the manager keeps it off, nothing is reported and the refresh
        // below unticks the box. If it stays on, one event with true is sent.
        const bool stored = manager_.automaticallyChecksForUpdates();
        if (stored != lastAutoCheck_) {
            lastAutoCheck_ = stored;
            analytics_.track(SettingsAnalyticsEvent::autoUpdateCheckChanged(stored));
        }
        refresh();
    });
}

// Each signal leads to the same full refresh, so their order does not matter. No loop can arise
// from it, since refresh() asks the manager for values and sets none.
void UpdatesSettingsView::observeManager() {
    connect(&manager_, &SoftwareUpdateManager::statusChanged, this, &UpdatesSettingsView::refresh);
    connect(&manager_, &SoftwareUpdateManager::availableVersionChanged, this, &UpdatesSettingsView::refresh);
    connect(&manager_, &SoftwareUpdateManager::isCheckingChanged, this, &UpdatesSettingsView::refresh);
    connect(&manager_, &SoftwareUpdateManager::lastCheckedAtChanged, this, &UpdatesSettingsView::refresh);
    connect(&manager_, &SoftwareUpdateManager::errorMessageChanged, this, &UpdatesSettingsView::refresh);
}

QString UpdatesSettingsView::lastCheckedText(const QDateTime& date, const QDateTime& now) {
    // The absolute value also covers a check that seems to lie ahead because the clock was set
    // back: 45 seconds in the future gives -45, which counts as 45.
    if (std::abs(date.secsTo(now)) < justNowSeconds) return Localized(QStringLiteral("settings.updates.justNow"));
    // The formatter gets a clock fixed at the given moment, so the phrase is worked out from the
    // same time as the test above.
    return RelativeDateFormatter([now] { return now; }).full(date);
}

// Only a found update and a failure have symbols of their own; the other three states share the
// tick. The switch has no default, so a compiler can warn when a new status is not handled.
QString UpdatesSettingsView::statusSymbol(UpdateStatus status) {
    switch (status) {
    case UpdateStatus::available: return QStringLiteral("arrow.down");
    case UpdateStatus::failed: return QStringLiteral("exclamationmark.triangle.fill");
    case UpdateStatus::notChecked:
    case UpdateStatus::checking:
    case UpdateStatus::upToDate: return QStringLiteral("checkmark.circle.fill");
    }
    return {};
}

// Groups the states just as statusSymbol() does, so symbol and colour must be changed together.
// The palette is passed in so that the tint suits the current appearance.
QColor UpdatesSettingsView::statusColor(UpdateStatus status, const QPalette& palette) {
    switch (status) {
    case UpdateStatus::available: return DesignKit::Color::blue(palette);
    case UpdateStatus::failed: return DesignKit::Color::orange(palette);
    case UpdateStatus::notChecked:
    case UpdateStatus::checking:
    case UpdateStatus::upToDate: return DesignKit::Color::green(palette);
    }
    return DesignKit::Color::green(palette);
}

void UpdatesSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The phrase has no timer of its own; showing the pane brings it up to date.
    refresh();
}

void UpdatesSettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The status icon and the error take the appearance's tints (a hidden pane refreshes when shown).
    if (event->type() == QEvent::PaletteChange && isVisible()) refresh();
}

// Sets the whole pane from the manager's present state and can be called at any time once the
// widgets exist. It has two ways through, without and with an update source, and what the first
// hides the second has to show or hide again by its own conditions.
void UpdatesSettingsView::refresh() {
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, DesignKit::Color::danger(palette()));
    // The palette is set on the label, so the change event goes there and not to this pane;
    // changeEvent() is not called back into refresh().
    error_->setPalette(errorPalette);
    // Without a release feed nothing is checked: the pane says so, and
    // offers no check and no automatic checks.
    const bool hasSource = manager_.hasUpdateSource();
    noSource_->setVisible(!hasSource);
    autoCheck_->setEnabled(hasSource);
    if (!hasSource) {
        const QColor grey = palette().color(QPalette::PlaceholderText);
        statusIcon_->setPixmap(
            SystemSymbol::pixmap(QStringLiteral("questionmark"), statusIconSide, grey, devicePixelRatioF()));
        statusIcon_->setProperty("symbol", QStringLiteral("questionmark"));
        statusTitle_->setText(Localized(QStringLiteral("settings.updates.statusNoSource")));
        error_->setVisible(false);
        install_->setVisible(false);
        check_->setVisible(false);
        // The installed version is known without a source, so it is filled in on this path too.
        installedVersion_->setText(manager_.currentVersion().version);
        lastCheckedRow_->setVisible(false);
        // setChecked() emits toggled, and the handler would then store false in the manager. With
        // signals blocked the box merely looks off, and the user's setting shows again once there
        // is a source.
        const QSignalBlocker blocker(autoCheck_);
        autoCheck_->setChecked(false);
        return;
    }
    const UpdateStatus status = manager_.status();
    statusIcon_->setPixmap(
        SystemSymbol::pixmap(statusSymbol(status), statusIconSide, statusColor(status, palette()), devicePixelRatioF()));
    statusIcon_->setProperty("symbol", statusSymbol(status));
    // Only the text for an available update takes the version as an argument. If the manager has
    // no version at that moment, an empty string fills the place.
    statusTitle_->setText(status == UpdateStatus::available
                              ? Localized(textKey(status), manager_.availableVersion().value_or(QString()))
                              : Localized(textKey(status)));
    error_->setVisible(manager_.errorMessage().has_value());
    error_->setText(manager_.errorMessage().value_or(QString()));

    // The action follows the found version alone, also while an error shows.
    const bool available = manager_.availableVersion().has_value();
    // With a version found and the status failed, the error and the install button are therefore
    // visible together.
    install_->setVisible(available);
    // Both buttons get the loading state, although one is hidden, so whichever is shown next is
    // already right.
    install_->setLoading(manager_.isChecking());
    check_->setVisible(!available);
    check_->setLoading(manager_.isChecking());
    // The button rests during a check and also whenever the manager says that it cannot check.
    check_->setEnabled(!manager_.isChecking() && manager_.canCheckForUpdates());

    installedVersion_->setText(manager_.currentVersion().version);
    const std::optional<QDateTime>& last = manager_.lastCheckedAt();
    // Before the first check there is no date: the row disappears and its text is emptied, so no
    // old phrase remains.
    lastCheckedRow_->setVisible(last.has_value());
    lastChecked_->setText(last ? lastCheckedText(*last, now_()) : QString());
    // Blocked for the same reason as above: showing the stored setting must not count as the user
    // changing it, and the handler's own refresh would otherwise start the handler again.
    const QSignalBlocker blocker(autoCheck_);
    autoCheck_->setChecked(manager_.automaticallyChecksForUpdates());
}

}  // namespace nemora
