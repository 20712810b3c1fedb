#pragma once

#include "Core/Domain/Workspace.h"

#include <QList>

#include <functional>
#include <memory>

class QObject;

namespace nemora {

class WorkspaceServiceProtocol;

// The remembered workspaces as the sidebar follows them: the list and a
// notice after each change.
class WorkspaceListSource {
public:
    virtual ~WorkspaceListSource() = default;
    virtual const QList<Workspace>& workspaces() const = 0;
    // Calls `onChange` after every change of the list, until `context` goes.
    virtual void observeWorkspaces(QObject* context, std::function<void()> onChange) const = 0;

    // The store as a source; it must outlive the source.
    static std::unique_ptr<WorkspaceListSource> of(WorkspaceServiceProtocol& service);
};

}  // namespace nemora
