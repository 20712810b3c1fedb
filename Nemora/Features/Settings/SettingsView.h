#pragma once

#include "Features/Settings/SettingsTab.h"

#include <QWidget>

#include <array>

class QListWidget;
class QStackedWidget;

namespace nemora {

class AnalyticsReporting;
class UserDefaults;

// The settings window's content: a 200 px tab list beside the four panes.
// Other parts of the application choose the tab by storing its raw value
// under initialTabKey; the window takes it (and clears it) when it is shown
// and on every later open request.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto initialTabKey = "dev.vantrel.macOS.nemora.settingsInitialTab";
    static constexpr int width = 800;
    static constexpr int height = 520;
    static constexpr int tabListWidth = 200;

    // The panes in tab order: general, accounts, appearance, updates.
    SettingsView(UserDefaults& defaults, AnalyticsReporting& analytics, std::array<QWidget*, 4> panes,
                 QWidget* parent = nullptr);

    void selectTab(SettingsTab tab);
    QWidget* currentPane() const;

    // A request to open the window while it is already open.
    void openRequested();

    static QString iconName(SettingsTab tab);
    static QString titleKey(SettingsTab tab);

protected:
    void showEvent(QShowEvent* event) override;
    // A new palette (light to dark) reaches the style sheets too.
    void changeEvent(QEvent* event) override;

private:
    void paintTabIcons();
    void setTab(SettingsTab tab, bool report);
    void applyInitialTab(bool report);
    void trackSelectedTab();

    UserDefaults& defaults_;
    AnalyticsReporting& analytics_;
    SettingsTab selectedTab_ = SettingsTab::general;
    QListWidget* tabs_;
    QStackedWidget* stack_;
    bool restyling_ = false;
};

}  // namespace nemora
