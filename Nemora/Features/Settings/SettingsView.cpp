/*
 * Joins a tab list to a stack of panes and keeps both on the same tab. A click in the list, a call
 * to selectTab() and a stored tab name all end in setTab(), which changes the tab, moves the list
 * and the stack, and reports the view if asked to. Showing the window reports the opening, takes a
 * stored tab name and then reports the tab in view. A palette change repaints the icons and
 * applies the style sheets again.
 */
#include "Features/Settings/SettingsView.h"

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QShowEvent>
#include <QStackedWidget>

namespace nemora {

namespace {

// The order must match both the enum's values and the panes given to the constructor: setTab()
// turns the enum value into a row number, while the list's handler looks the row up here. Updates,
// for example, has value 3 and is row 3.
constexpr std::array<SettingsTab, 4> tabOrder{SettingsTab::general, SettingsTab::accounts, SettingsTab::appearance,
                                              SettingsTab::updates};

// The analytics names differ from the tab names in one place: accounts is reported as account.
AnalyticsSettingsSection analyticsSection(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return AnalyticsSettingsSection::general;
    case SettingsTab::accounts: return AnalyticsSettingsSection::account;
    case SettingsTab::appearance: return AnalyticsSettingsSection::appearance;
    case SettingsTab::updates: return AnalyticsSettingsSection::updates;
    }
    return AnalyticsSettingsSection::general;
}

}  // namespace

SettingsView::SettingsView(UserDefaults& defaults, AnalyticsReporting& analytics, std::array<QWidget*, 4> panes,
                           QWidget* parent)
    : QWidget(parent), defaults_(defaults), analytics_(analytics), tabs_(new QListWidget(this)),
      stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("settingsContent"));
    setFixedSize(width, height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    tabs_->setFixedWidth(tabListWidth);
    tabs_->setFrameShape(QFrame::NoFrame);
    tabs_->setSpacing(2);
    tabs_->setIconSize(QSize(16, 16));
    const QColor accent = ViewEnvironment::appAccentColor(this);
    QString style = QStringLiteral("QListWidget#settingsTabs { background: palette(alternate-base); padding: 8px; outline: 0; }"
                                   "QListWidget#settingsTabs::item { padding: 6px 8px; border-radius: 6px; }"
                                   "QListWidget#settingsTabs::item:selected { background: rgba(%1, %2, %3, 77);"
                                   " color: palette(text); }");
    // Fills in the accent's red, green and blue; the alpha of 77 out of 255 makes the selected row
    // about 30 percent opaque.
    tabs_->setStyleSheet(style.arg(accent.red()).arg(accent.green()).arg(accent.blue()));
    for (std::size_t i = 0; i < tabOrder.size(); ++i) {
        const SettingsTab tab = tabOrder[i];
        // Giving the list as parent appends the item to it. The pane joins the stack in the same
        // pass, so row i and page i belong together.
        auto* item = new QListWidgetItem(Localized(titleKey(tab)), tabs_);
        item->setData(Qt::UserRole, rawValue(tab));
        stack_->addWidget(panes[i]);
    }
    paintTabIcons();
    // Chosen before the signal is connected, so building the view does not run the handler. Row 0
    // agrees with the starting value of selectedTab_.
    tabs_->setCurrentRow(0);
    connect(tabs_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item; the tab then stays as it is.
        if (row >= 0 && row < static_cast<int>(tabOrder.size())) selectTab(tabOrder[static_cast<std::size_t>(row)]);
    });
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
}

void SettingsView::paintTabIcons() {
    // Our drawings are tinted with the text colour, so they follow the appearance.
    const QColor tint = palette().color(QPalette::Text);
    for (int row = 0; row < tabs_->count() && row < static_cast<int>(tabOrder.size()); ++row) {
        const QString symbol = iconName(tabOrder[static_cast<std::size_t>(row)]);
        tabs_->item(row)->setIcon(SystemSymbol::pixmap(symbol, tabs_->iconSize().height(), tint, devicePixelRatioF()));
    }
}

QString SettingsView::iconName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("preferences-system");
    case SettingsTab::accounts: return QStringLiteral("user-identity");
    case SettingsTab::appearance: return QStringLiteral("preferences-desktop-theme");
    case SettingsTab::updates: return QStringLiteral("system-software-update");
    }
    return {};
}

QString SettingsView::titleKey(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("settings.tab.general");
    case SettingsTab::accounts: return QStringLiteral("settings.tab.account");
    case SettingsTab::appearance: return QStringLiteral("settings.tab.appearance");
    case SettingsTab::updates: return QStringLiteral("settings.tab.softwareUpdate");
    }
    return {};
}

QWidget* SettingsView::currentPane() const { return stack_->currentWidget(); }

void SettingsView::selectTab(SettingsTab tab) { setTab(tab, true); }

void SettingsView::setTab(SettingsTab tab, bool report) {
    // Stops the call that comes back from the list and keeps a repeated choice from being reported
    // twice.
    if (tab == selectedTab_) return;
    // Set before the list moves. Otherwise the handler would see a new tab and report it, even
    // when this call was told not to.
    selectedTab_ = tab;
    const int row = static_cast<int>(tab);
    stack_->setCurrentIndex(row);
    // Re-enters selectTab, which finds the tab already chosen.
    tabs_->setCurrentRow(row);
    if (report) trackSelectedTab();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and do not count as opening the settings.
    if (event->spontaneous()) return;
    // With "updates" stored, a showing sends the opened event, switches without a report and then
    // sends one section event for updates.
    analytics_.track(SettingsAnalyticsEvent::opened(AnalyticsSource::menu));
    // The showing reports the tab once, whichever it is.
    applyInitialTab(false);
    trackSelectedTab();
}

// The window is already in view, so no opened event is sent, and the section is reported only if
// the tab really changes.
void SettingsView::openRequested() { applyInitialTab(true); }

void SettingsView::applyInitialTab(bool report) {
    const QString key = QString::fromLatin1(initialTabKey);
    // A missing entry and an empty one both mean that no tab was asked for.
    const QString stored = defaults_.string(key).value_or(QString());
    if (stored.isEmpty()) return;
    // An unknown name stays stored and changes nothing.
    const std::optional<SettingsTab> tab = fromRawValue<SettingsTab>(stored);
    if (!tab) return;
    // Clearing uses up the request, also when the tab is already selected, so a later opening does
    // not jump back to it.
    defaults_.setString(key, QString());
    setTab(*tab, report);
}

void SettingsView::trackSelectedTab() {
    analytics_.track(SettingsAnalyticsEvent::sectionViewed(analyticsSection(selectedTab_)));
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Applying style sheets can set off further palette events; the flag keeps one that arrives
    // during the pass from starting another.
    if (event->type() != QEvent::PaletteChange || restyling_) return;
    // A style sheet reads palette() colours when it is applied, so the tab
    // list and the section boxes would keep the old appearance's colours:
    // applying each sheet again reads the new ones.
    restyling_ = true;
    paintTabIcons();
    // The search goes through all levels, so sheets set deep inside the panes are renewed too.
    // Widgets without a sheet of their own are left alone.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!child->styleSheet().isEmpty()) child->setStyleSheet(child->styleSheet());
    }
    restyling_ = false;
}

}  // namespace nemora
