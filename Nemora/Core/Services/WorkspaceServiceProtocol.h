#pragma once

#include "Core/Domain/Workspace.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>

namespace nemora {

// How the application sees the workspace store. Each `...Changed` signal
// follows a change of its list or of the current workspace.
class WorkspaceServiceProtocol : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~WorkspaceServiceProtocol() override = default;

    virtual const QList<Workspace>& workspaces() const = 0;
    virtual void setWorkspaces(QList<Workspace> workspaces) = 0;
    virtual const QList<Workspace>& recentWorkspaces() const = 0;
    virtual void setRecentWorkspaces(QList<Workspace> workspaces) = 0;
    virtual const std::optional<Workspace>& currentWorkspace() const = 0;
    virtual void setCurrentWorkspace(std::optional<Workspace> workspace) = 0;

    virtual void addOrSelectWorkspace(const QUrl& folder) = 0;
    virtual QUrl selectWorkspace(const Workspace& workspace) = 0;
    virtual void removeWorkspace(const QString& id) = 0;
    virtual void forgetWorkspace(const QString& id) = 0;

signals:
    void workspacesChanged();
    void recentWorkspacesChanged();
    void currentWorkspaceChanged();
};

}  // namespace nemora
