#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QSpinBox;

namespace nemora {

class AnalyticsReporting;
class AppSettings;

// The General pane: how many commits to load, the automatic fetch interval
// and the external editor. Numbers go through the settings, which clamp
// them; the fields then show what was stored. Each stored change is
// reported once.
class GeneralSettingsView : public QWidget {
    Q_OBJECT

public:
    // Where the editor chooser starts.
    static constexpr auto applicationsFolder = "/usr/share/applications";

    GeneralSettingsView(AppSettings& settings, AnalyticsReporting& analytics, QWidget* parent = nullptr);

    // The name shown for an editor: a desktop entry's Name, else the file
    // name without its extension.
    static QString editorName(const QUrl& editor);

    // Opens the chooser for a desktop entry or a program (not modal).
    void chooseEditor();
    // The chooser's answer: a chosen file, or nothing when it was cancelled.
    void editorChosen(const std::optional<QString>& path);
    void clearEditor();


private:
    void refresh();
    void commitLimitStored();
    void autoFetchIntervalStored();
    void editorStored();

    AppSettings& settings_;
    AnalyticsReporting& analytics_;
    int lastCommitLimit_;
    int lastAutoFetch_;
    std::optional<QUrl> lastEditor_;
    QSpinBox* commitLimit_;
    QSpinBox* autoFetch_;
    QLabel* editorName_;
    QAbstractButton* clearEditor_;
    QAbstractButton* chooseEditor_;
};

}  // namespace nemora
