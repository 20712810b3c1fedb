#pragma once

#include <QObject>

#include <memory>

namespace nemora {

class AppSettings;
class ConflictViewModel;
class DiffViewModel;
class RepositorySession;
class ToolbarViewModel;
class WorkingTreeViewModel;
class WorkspaceServiceProtocol;

// The view models of the repository screen, built for one started session
// and dropped with it. GUI thread.
class RepositoryViewModels : public QObject {
    Q_OBJECT

public:
    // The workspace store and the settings are for the screen's lists and
    // the composer.
    RepositoryViewModels(RepositorySession& session, WorkspaceServiceProtocol& workspaceService,
                         AppSettings& appSettings, QObject* parent = nullptr);
    ~RepositoryViewModels() override;

    RepositorySession& session() const { return session_; }
    DiffViewModel& diff() const { return *diff_; }
    ToolbarViewModel& toolbar() const { return *toolbar_; }
    // The working-tree panel, owning the commit composer.
    WorkingTreeViewModel& workingTree() const { return *workingTree_; }
    AppSettings& appSettings() const { return appSettings_; }
    // Shared by the views that host the conflict editor.
    ConflictViewModel& conflict() const { return *conflict_; }

private:
    RepositorySession& session_;
    AppSettings& appSettings_;
    std::unique_ptr<DiffViewModel> diff_;
    std::unique_ptr<ToolbarViewModel> toolbar_;
    std::unique_ptr<ConflictViewModel> conflict_;
    std::unique_ptr<WorkingTreeViewModel> workingTree_;
};

}  // namespace nemora
