#pragma once

#include "Core/Services/Settings/AppearanceSetting.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;

namespace nemora {

class AccentColorPicker;
class AnalyticsReporting;
class AppSettings;
class AppearanceCard;

// The Appearance pane: the theme cards, the accent colour, reduced glass and
// the display switches. A chosen theme is applied at once through the
// shell's applier; a new accent colour goes to the table selection. Each
// stored change is reported once.
class AppearanceSettingsView : public QWidget {
    Q_OBJECT

public:
    using ApplyAppearance = std::function<void(AppearanceSetting)>;

    AppearanceSettingsView(AppSettings& settings, AnalyticsReporting& analytics, ApplyAppearance applyAppearance,
                           QWidget* parent = nullptr);

    AppearanceCard* card(AppearanceSetting option) const;

private:
    void choose(AppearanceSetting option);
    void refresh();
    void observe();

    AppSettings& settings_;
    AnalyticsReporting& analytics_;
    ApplyAppearance applyAppearance_;
    QList<AppearanceCard*> cards_;
    AccentColorPicker* picker_;
    QCheckBox* reduceGlass_;
    QCheckBox* avatars_;
    QCheckBox* buttonTitles_;
    QCheckBox* shortcutHints_;
};

}  // namespace nemora
