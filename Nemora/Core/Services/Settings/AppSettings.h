#pragma once

#include "Core/Services/Settings/AppearanceSetting.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace nemora {

class UserDefaults;

// The user's preferences. Keeps nothing itself: every read goes to the user
// defaults (applying the default for an absent or mistyped value and clamping
// numbers), every write goes straight to them. Unlike the other state holders
// it notifies on every assignment made through it, changed or not; writes by
// other code notify nobody.
class AppSettings : public QObject {
    Q_OBJECT

public:
    static constexpr auto commitMessageVerbosityKey = "dev.vantrel.macOS.nemora.commitMessageVerbosity";
    static constexpr auto autoFetchIntervalKey = "dev.vantrel.macOS.nemora.autoFetchInterval";
    static constexpr auto commitLimitKey = "dev.vantrel.macOS.nemora.commitLimit";
    static constexpr auto showShortcutHintsKey = "dev.vantrel.macOS.nemora.showShortcutHints";
    static constexpr auto showButtonTitlesKey = "dev.vantrel.macOS.nemora.showButtonTitles";
    static constexpr auto appearanceKey = "dev.vantrel.macOS.nemora.appearance";
    static constexpr auto accentColorKey = "dev.vantrel.macOS.nemora.accentColor";
    static constexpr auto reduceGlassKey = "dev.vantrel.macOS.nemora.reduceGlass";
    static constexpr auto showAuthorAvatarsKey = "dev.vantrel.macOS.nemora.showAuthorAvatars";
    static constexpr auto externalEditorKey = "dev.vantrel.macOS.nemora.externalEditor";
    static constexpr auto splitViewKey = "dev.vantrel.macOS.nemora.splitView";

    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);
    // On the application's standard user defaults.
    explicit AppSettings(QObject* parent = nullptr);

    // The store the settings live in, for views that keep their own state.
    UserDefaults& defaults() const { return defaults_; }

    int commitMessageVerbosity() const;  // 1...3, default 2
    void setCommitMessageVerbosity(int value);
    int autoFetchInterval() const;  // minutes 0...60 (0 is off), default 5
    void setAutoFetchInterval(int value);
    int commitLimit() const;  // 500...2000, default 500
    void setCommitLimit(int value);
    bool showShortcutHints() const;  // default true
    void setShowShortcutHints(bool value);
    bool showButtonTitles() const;  // default true
    void setShowButtonTitles(bool value);
    AppearanceSetting appearance() const;  // default system
    void setAppearance(AppearanceSetting value);
    QString accentColorHex() const;  // normalised, default "7B96E8"
    void setAccentColorHex(const QString& value);
    bool reduceGlass() const;  // default false
    void setReduceGlass(bool value);
    bool showAuthorAvatars() const;  // default true
    void setShowAuthorAvatars(bool value);
    std::optional<QUrl> externalEditorURL() const;  // a file URL, default none
    void setExternalEditorURL(const std::optional<QUrl>& value);
    bool isSplitView() const;  // default false (unified)
    void setIsSplitView(bool value);

    QColor accentColor() const;

signals:
    void commitMessageVerbosityChanged();
    void autoFetchIntervalChanged();
    void commitLimitChanged();
    void showShortcutHintsChanged();
    void showButtonTitlesChanged();
    void appearanceChanged();
    void accentColorHexChanged();
    void reduceGlassChanged();
    void showAuthorAvatarsChanged();
    void externalEditorURLChanged();
    void isSplitViewChanged();

private:
    int clampedInteger(const char* key, int defaultValue, int minimum, int maximum) const;
    bool booleanDefaultingToTrue(const char* key) const;

    UserDefaults& defaults_;
};

}  // namespace nemora
