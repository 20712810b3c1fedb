#include "Features/Sidebar/WorkspaceListSource.h"

#include "Core/Services/WorkspaceService.h"

#include <QObject>

#include <memory>

namespace nemora {

namespace {

class ServiceSource final : public WorkspaceListSource {
public:
    explicit ServiceSource(WorkspaceServiceProtocol& service)
        : service_(service), notifier_(dynamic_cast<WorkspaceService*>(&service)) {}
    const QList<Workspace>& workspaces() const override { return service_.workspaces(); }
    // A store that is not the application's service sends no notices.
    void observeWorkspaces(QObject* context, std::function<void()> onChange) const override {
        if (notifier_) QObject::connect(notifier_, &WorkspaceService::workspacesChanged, context, std::move(onChange));
    }

private:
    WorkspaceServiceProtocol& service_;
    WorkspaceService* notifier_;
};

}  // namespace

std::unique_ptr<WorkspaceListSource> WorkspaceListSource::of(WorkspaceService& service) {
    return std::make_unique<ServiceSource>(service);
}

std::unique_ptr<WorkspaceListSource> WorkspaceListSource::of(WorkspaceServiceProtocol& service) {
    return std::make_unique<ServiceSource>(service);
}

}  // namespace nemora
