/*
 * Turns the appearance setting and the desktop portal's colour scheme into one application-wide
 * style and palette. Both inputs are stored, and a change that matters ends in apply(), which
 * picks the pair and hands it to applyPalette(). The constructor records the platform's style and
 * palette, so it has to run before anything else replaces them. Portal values come from the
 * SettingChanged signal and from one asynchronous Read call; schemeFrom() decodes both, and
 * setPortalScheme() drops repeats.
 */
#include "App/Shell/AppearanceController.h"

#include "DesignSystem/Tables/TableSelectionStyle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

namespace nemora {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceNamespace = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";

// Read() wraps the value in one more variant than ReadOne() and the signal.
std::optional<AppearanceController::PortalScheme> schemeFrom(QVariant value) {
    // Unwraps however many layers there are, so the Read reply and the signal's value can share
    // this code.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint number = value.toUInt(&ok);
    // Only 0, 1 and 2 have an enumerator: a 3, or a value that is no number, gives nullopt, which
    // apply() treats like any scheme other than dark.
    if (!ok || number > 2) return std::nullopt;
    return static_cast<AppearanceController::PortalScheme>(number);
}

QPalette palette(const QColor& window, const QColor& base, const QColor& alternate, const QColor& text,
                 const QColor& button, const QColor& disabledText, const QColor& link, const QColor& mid) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::Mid, mid);
    // darker(130) divides the brightness by 1.3, so the light palette's mid grey of 200 becomes
    // about 154; lighter(120) multiplies it by 1.2.
    p.setColor(QPalette::Dark, mid.darker(130));
    p.setColor(QPalette::Light, button.lighter(120));
    p.setColor(QPalette::Midlight, button.lighter(110));
    p.setColor(QPalette::Shadow, Qt::black);
    // The two-argument setColor() fills every colour group, the disabled one included, so the
    // greyed text must be written after those calls or they would overwrite it.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

}  // namespace

AppearanceController::AppearanceController(bool watchPortal, QObject* parent)
    : QObject(parent), platformStyle_(QApplication::style()->name()), platformPalette_(QApplication::palette()) {
    // The parameter hides the method of the same name, hence this->.
    if (watchPortal) this->watchPortal();
}

AppearanceController::~AppearanceController() = default;

QPalette AppearanceController::lightPalette() {
    return palette(QColor(0xEC, 0xEC, 0xEC), Qt::white, QColor(0xF5, 0xF5, 0xF5), QColor(0x1D, 0x1D, 0x1F),
                   QColor(0xF6, 0xF6, 0xF6), QColor(0x9A, 0x9A, 0x9E), QColor(0x2A, 0x62, 0xD9), QColor(0xC8, 0xC8, 0xC8));
}

QPalette AppearanceController::darkPalette() {
    return palette(QColor(0x26, 0x26, 0x28), QColor(0x1E, 0x1E, 0x20), QColor(0x2A, 0x2A, 0x2C),
                   QColor(0xE8, 0xE8, 0xEA), QColor(0x35, 0x35, 0x38), QColor(0x7C, 0x7C, 0x80), QColor(0x6E, 0x9B, 0xF5),
                   QColor(0x4A, 0x4A, 0x4E));
}

bool AppearanceController::isDark() const {
    // Lightness runs from 0 to 255: our light window colour gives 236 and our dark one 39. The
    // palette in force is judged, so a platform palette with a dark window counts as dark too.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

void AppearanceController::apply(AppearanceSetting appearance) {
    // Stored first, because setPortalScheme() reads it later to decide whether a new scheme
    // touches the palette.
    appearance_ = appearance;
    switch (appearance) {
        case AppearanceSetting::light:
            applyPalette(QString::fromLatin1(fusionStyle), lightPalette());
            return;
        case AppearanceSetting::dark:
            applyPalette(QString::fromLatin1(fusionStyle), darkPalette());
            return;
        case AppearanceSetting::system:
            // Only dark overrides the platform; light, no preference and no scheme at all put back
            // what the constructor recorded.
            if (portalScheme_ == PortalScheme::dark) {
                applyPalette(QString::fromLatin1(fusionStyle), darkPalette());
            } else {
                applyPalette(platformStyle_, platformPalette_);
            }
            return;
    }
}

void AppearanceController::setPortalScheme(std::optional<PortalScheme> scheme) {
    if (portalScheme_ == scheme) return;
    portalScheme_ = scheme;
    // Under a fixed light or dark setting the scheme is only remembered, and counts again at the
    // next apply(system).
    if (appearance_ == AppearanceSetting::system) apply(appearance_);
}

void AppearanceController::applyPalette(const QString& style, const QPalette& palette) {
    // Changing the style repolishes the widgets, so it is skipped when that style is already in
    // force. A style the factory cannot make leaves the old one, while the palette below still
    // changes.
    if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
        if (QStyle* made = QStyleFactory::create(style)) QApplication::setStyle(made);
    }
    QApplication::setPalette(palette);
    // The selection colour is mixed over the new base.
    TableSelectionStyle::updateAccentSelection(TableSelectionStyle::accentColor());
}

void AppearanceController::portalSettingChanged(const QString& nameSpace, const QString& key,
                                                const QDBusVariant& value) {
    if (nameSpace != QLatin1String(appearanceNamespace) || key != QLatin1String(colorSchemeKey)) return;
    setPortalScheme(schemeFrom(value.variant()));
}

void AppearanceController::watchPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the Read call goes out, so that a change made in between is not missed.
    bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath), QString::fromLatin1(settingsInterface),
                QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString,QString,QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                       QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    // The call does not block the start. The watcher is a child of this object, so no reply can
    // reach a destroyed controller.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // No portal, or one without the setting: the platform decides.
        if (reply.isError()) return;
        setPortalScheme(schemeFrom(reply.value()));
    });
}

}  // namespace nemora
