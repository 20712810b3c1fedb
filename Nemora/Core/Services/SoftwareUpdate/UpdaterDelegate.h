#pragma once

#include "Core/Services/SoftwareUpdate/UpdaterError.h"

#include <QString>

#include <functional>
#include <optional>

namespace nemora {

// A release the backend found.
struct UpdateItem {
    QString displayVersion;
};

// Receives the backend's callbacks; each calls its closure when one is set.
class UpdaterDelegate {
public:
    std::function<void(const UpdateItem&)> didFindUpdate;
    std::function<void()> didNotFindUpdate;
    std::function<void(const UpdaterError&)> didAbort;
    std::function<void(const std::optional<UpdaterError>&)> didFinish;

    void foundValidUpdate(const UpdateItem& item) { if (didFindUpdate) didFindUpdate(item); }
    void foundNoUpdate() { if (didNotFindUpdate) didNotFindUpdate(); }
    void aborted(const UpdaterError& error) { if (didAbort) didAbort(error); }
    void finishedUpdateCycle(const std::optional<UpdaterError>& error) { if (didFinish) didFinish(error); }
};

}  // namespace nemora
