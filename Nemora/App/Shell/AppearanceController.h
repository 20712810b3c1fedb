#pragma once

#include "Core/Services/Settings/AppearanceSetting.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

namespace nemora {

// Applies the appearance setting to the whole application. Light and dark
// are the Fusion style with our own palettes; system puts back the style and
// palette the platform gave at start, unless the desktop portal says the
// user prefers dark, which it follows while it is on the session bus.
class AppearanceController : public QObject {
    Q_OBJECT

public:
    // The portal's "color-scheme": 0 no preference, 1 dark, 2 light.
    enum class PortalScheme { noPreference = 0, dark = 1, light = 2 };

    // Remembers the platform's style and palette; asks the portal only when
    // `watchPortal` (tests leave it off and tell the scheme themselves).
    explicit AppearanceController(bool watchPortal = true, QObject* parent = nullptr);
    ~AppearanceController() override;

    void apply(AppearanceSetting appearance);
    AppearanceSetting appearance() const { return appearance_; }

    void setPortalScheme(std::optional<PortalScheme> scheme);

    // Whether the palette in force is one of our dark ones.
    bool isDark() const;

    static QPalette lightPalette();
    static QPalette darkPalette();
    static constexpr auto fusionStyle = "Fusion";

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void watchPortal();
    void applyPalette(const QString& style, const QPalette& palette);

    AppearanceSetting appearance_ = AppearanceSetting::system;
    std::optional<PortalScheme> portalScheme_;
    QString platformStyle_;
    QPalette platformPalette_;
};

}  // namespace nemora
