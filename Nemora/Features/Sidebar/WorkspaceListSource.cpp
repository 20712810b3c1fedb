/*
 * Adapts the workspace service to the narrower list interface by forwarding. The list is read from
 * the service on each call and the service's change signal is connected straight to the observer's
 * callback, so no copy is kept here that could go stale.
 */
#include "Features/Sidebar/WorkspaceListSource.h"

#include "Core/Services/WorkspaceServiceProtocol.h"

#include <QObject>

#include <memory>

namespace nemora {

namespace {

class ServiceSource final : public WorkspaceListSource {
public:
    explicit ServiceSource(WorkspaceServiceProtocol& service) : service_(service) {}
    const QList<Workspace>& workspaces() const override { return service_.workspaces(); }
    void observeWorkspaces(QObject* context, std::function<void()> onChange) const override {
        QObject::connect(&service_, &WorkspaceServiceProtocol::workspacesChanged, context, std::move(onChange));
    }

private:
    WorkspaceServiceProtocol& service_;
};

}  // namespace

std::unique_ptr<WorkspaceListSource> WorkspaceListSource::of(WorkspaceServiceProtocol& service) {
    return std::make_unique<ServiceSource>(service);
}

}  // namespace nemora
