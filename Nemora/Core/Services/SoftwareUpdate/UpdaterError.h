#pragma once

#include <QString>

namespace nemora {

// An error of the update backend, as its callbacks report it.
struct UpdaterError {
    static constexpr auto backendDomain = "NemoraUpdater";
    static constexpr int noUpdateFoundCode = 1001;
    static constexpr int installationCanceledCode = 4007;

    QString domain;
    int code = 0;
    QString localizedDescription;

    // A check that found nothing, or an installation the user cancelled.
    bool isBenign() const {
        return domain == QLatin1String(backendDomain) && (code == noUpdateFoundCode || code == installationCanceledCode);
    }
};

}  // namespace nemora
