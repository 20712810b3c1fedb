#pragma once

#include "Core/Services/SoftwareUpdate/UpdaterError.h"

#include <QObject>
#include <QString>

#include <optional>

namespace nemora {

// A release the backend found.
struct UpdateItem {
    QString displayVersion;
};

// Receives the backend's callbacks: the backend emits them, the manager
// listens.
class UpdaterDelegate : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void foundValidUpdate(const nemora::UpdateItem& item);
    void foundNoUpdate();
    void aborted(const nemora::UpdaterError& error);
    void finishedUpdateCycle(const std::optional<nemora::UpdaterError>& error);
};

}  // namespace nemora
