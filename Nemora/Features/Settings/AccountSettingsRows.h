#pragma once

#include "Core/Services/Hosting/GitHubUser.h"
#include "Features/Settings/SettingsRowModel.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace nemora {

// The profile rows of the account pane: user name, e-mail and member-since,
// with placeholders while the user is not loaded.
struct AccountSettingsRows {
    static QList<SettingsRowModel> profile(const std::optional<GitHubUser>& user);
    // A long date without time in the user's locale; `fallback` when none.
    static QString formattedDate(const std::optional<QDateTime>& date, const QString& fallback);
};

}  // namespace nemora
