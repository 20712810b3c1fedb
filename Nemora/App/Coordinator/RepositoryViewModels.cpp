/*
 * Builds the repository screen's view models over one session, which they share by reference and
 * which must therefore outlive them. The sidebar also gets the workspace list, and the commit
 * composer a way to read the settings. Destruction announces itself before any model goes.
 */
#include "App/Coordinator/RepositoryViewModels.h"

#include "Core/Services/Settings/AppSettings.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Sidebar/SidebarViewModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"
#include "Features/Toolbar/ToolbarViewModel.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

namespace nemora {

RepositoryViewModels::RepositoryViewModels(RepositorySession& session,
                                           WorkspaceServiceProtocol& workspaceService,
                                           AppSettings& appSettings, QObject* parent)
    : QObject(parent),
      session_(session),
      diff_(std::make_unique<DiffViewModel>(session)),
      commit_(std::make_unique<CommitViewModel>(session)),
      toolbar_(std::make_unique<ToolbarViewModel>(session)),
      conflict_(std::make_unique<ConflictViewModel>(session)),
      commitList_(std::make_unique<CommitListViewModel>(session)),
      sidebar_(std::make_unique<SidebarViewModel>(session, WorkspaceListSource::of(workspaceService))) {
    // The verbosity is read at each generation, so a change applies to the next one.
    auto composer = std::make_unique<CommitSectionViewModel>(
        session, nullptr, [settings = &appSettings] { return settings->commitMessageVerbosity(); });
    // Kept as a plain pointer before ownership moves to the working-tree model; it is valid only
    // as long as workingTree_ is.
    composer_ = composer.get();
    workingTree_ = std::make_unique<WorkingTreeViewModel>(session, std::move(composer));
}

RepositoryViewModels::~RepositoryViewModels() {
    // Members are destroyed after this body, so directly connected views can still reach every
    // model here; a queued connection would run too late.
    emit aboutToBeDestroyed();
}

}  // namespace nemora
