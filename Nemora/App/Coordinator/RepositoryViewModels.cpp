#include "App/Coordinator/RepositoryViewModels.h"

#include "Features/CommitDetail/CommitViewModel.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Sidebar/SidebarViewModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"
#include "Features/Toolbar/ToolbarViewModel.h"

namespace nemora {

RepositoryViewModels::RepositoryViewModels(RepositorySession& session,
                                           WorkspaceServiceProtocol& workspaceService,
                                           [[maybe_unused]] AppSettings& appSettings, QObject* parent)
    : QObject(parent),
      session_(session),
      diff_(std::make_unique<DiffViewModel>(session)),
      commit_(std::make_unique<CommitViewModel>(session)),
      toolbar_(std::make_unique<ToolbarViewModel>(session)),
      conflict_(std::make_unique<ConflictViewModel>(session)),
      commitList_(std::make_unique<CommitListViewModel>(session)),
      sidebar_(std::make_unique<SidebarViewModel>(session, WorkspaceListSource::of(workspaceService))) {}

RepositoryViewModels::~RepositoryViewModels() {
    emit aboutToBeDestroyed();
}

}  // namespace nemora
