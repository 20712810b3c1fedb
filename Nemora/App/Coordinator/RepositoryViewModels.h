#pragma once

#include <QObject>

#include <memory>

namespace nemora {

class AppSettings;
class CommitListViewModel;
class CommitSectionViewModel;
class CommitViewModel;
class ConflictViewModel;
class DiffViewModel;
class RepositorySession;
class SidebarViewModel;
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
    CommitViewModel& commit() const { return *commit_; }
    ToolbarViewModel& toolbar() const { return *toolbar_; }
    // Shared by the views that host the conflict editor.
    ConflictViewModel& conflict() const { return *conflict_; }
    // The history and the sidebar: the sidebar's picks reach the history
    // through them.
    CommitListViewModel& commitList() const { return *commitList_; }
    SidebarViewModel& sidebar() const { return *sidebar_; }
    // The working-tree panel, owning the commit composer.
    WorkingTreeViewModel& workingTree() const { return *workingTree_; }
    // The working-tree panel's composer, as its view shows it.
    CommitSectionViewModel& composer() const { return *composer_; }

signals:
    // First thing on destruction, while every model is still whole: views
    // over them go now.
    void aboutToBeDestroyed();

private:
    RepositorySession& session_;
    std::unique_ptr<DiffViewModel> diff_;
    std::unique_ptr<CommitViewModel> commit_;
    std::unique_ptr<ToolbarViewModel> toolbar_;
    std::unique_ptr<ConflictViewModel> conflict_;
    std::unique_ptr<CommitListViewModel> commitList_;
    std::unique_ptr<SidebarViewModel> sidebar_;
    std::unique_ptr<WorkingTreeViewModel> workingTree_;
    CommitSectionViewModel* composer_ = nullptr;
};

}  // namespace nemora
