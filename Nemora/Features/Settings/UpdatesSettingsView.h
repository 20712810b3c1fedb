#pragma once

#include "Core/Services/SoftwareUpdate/UpdateStatus.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;

namespace nemora {

class AnalyticsReporting;
class PrimaryButton;
class SecondaryButton;
class SettingsForm;
class SoftwareUpdateManager;

// The Updates pane: the update status with its one action (check, or
// install what was found), the installed version, when the last check ran
// and the automatic-check switch. It shows the manager's state only, and
// that no update source is configured when there is none.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT

public:
    using WallClock = std::function<QDateTime()>;

    // `now` tells the calendar time for the last-check phrase (the system's when empty).
    UpdatesSettingsView(SoftwareUpdateManager& manager, AnalyticsReporting& analytics, WallClock now = {},
                        QWidget* parent = nullptr);

    // "Just now" within a minute either side of `now`, else a relative phrase.
    static QString lastCheckedText(const QDateTime& date, const QDateTime& now);
    // The status's symbol name, and its colour as `palette` shows it.
    static QString statusSymbol(UpdateStatus status);
    static QColor statusColor(UpdateStatus status, const QPalette& palette);

    // Shown while no release feed is configured: how the application is updated instead.

    // Renders the manager's state again (the last-check phrase included).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildStatusSection(SettingsForm* form);
    QHBoxLayout* buildStatusRow(SettingsForm* form);
    void buildInstallationSection(SettingsForm* form);
    void connectControls();
    void observeManager();

    SoftwareUpdateManager& manager_;
    AnalyticsReporting& analytics_;
    WallClock now_;
    bool lastAutoCheck_;
    QLabel* statusIcon_;
    QLabel* statusTitle_;
    QLabel* noSource_;
    QLabel* error_ = nullptr;
    SecondaryButton* check_;
    PrimaryButton* install_;
    QLabel* installedVersion_;
    QWidget* lastCheckedRow_;
    QLabel* lastChecked_;
    QCheckBox* autoCheck_;
};

}  // namespace nemora
