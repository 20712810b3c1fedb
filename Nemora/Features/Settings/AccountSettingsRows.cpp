/*
 * Turns an optional user into three label and value rows, with a localised placeholder for each
 * value that is missing.
 */
#include "Features/Settings/AccountSettingsRows.h"

#include "Core/Utilities/Localized.h"

#include <QLocale>

namespace nemora {

QList<SettingsRowModel> AccountSettingsRows::profile(const std::optional<GitHubUser>& user) {
    const QString login = user ? QStringLiteral("@") + user->login : Localized(QStringLiteral("settings.account.loading"));
    // No user and a user without an e-mail give the same text here; only the login row tells the
    // two apart.
    const QString email = user && user->email ? *user->email : Localized(QStringLiteral("settings.account.notPublic"));
    const QString since = formattedDate(user ? user->createdAt : std::nullopt,
                                        Localized(QStringLiteral("settings.account.loadingDate")));
    return {{Localized(QStringLiteral("settings.account.usernameLabel")), login},
            {Localized(QStringLiteral("settings.account.emailLabel")), email},
            {Localized(QStringLiteral("settings.account.memberSinceLabel")), since}};
}

QString AccountSettingsRows::formattedDate(const std::optional<QDateTime>& date, const QString& fallback) {
    if (!date || !date->isValid()) return fallback;
    // The day is taken after the change to local time: 23:30 UTC on 31 May reads as 1 June at
    // UTC+2.
    return QLocale().toString(date->toLocalTime().date(), QLocale::LongFormat);
}

}  // namespace nemora
