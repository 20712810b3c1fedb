#pragma once

#include <QObject>

#include <memory>

namespace nemora {

class AppSettings;
class CommitViewModel;
class ConflictViewModel;
class DiffViewModel;
class RepositorySession;
class ToolbarViewModel;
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

private:
    RepositorySession& session_;
    std::unique_ptr<DiffViewModel> diff_;
    std::unique_ptr<CommitViewModel> commit_;
    std::unique_ptr<ToolbarViewModel> toolbar_;
    std::unique_ptr<ConflictViewModel> conflict_;
};

}  // namespace nemora
