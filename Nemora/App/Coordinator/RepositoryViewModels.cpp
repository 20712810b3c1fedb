#include "App/Coordinator/RepositoryViewModels.h"

#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Settings/AppSettings.h"
#include "Features/Toolbar/ToolbarViewModel.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

namespace nemora {

RepositoryViewModels::RepositoryViewModels(RepositorySession& session,
                                           [[maybe_unused]] WorkspaceServiceProtocol& workspaceService,
                                           AppSettings& appSettings, QObject* parent)
    : QObject(parent),
      session_(session),
      appSettings_(appSettings),
      diff_(std::make_unique<DiffViewModel>(session)),
      toolbar_(std::make_unique<ToolbarViewModel>(session)),
      conflict_(std::make_unique<ConflictViewModel>(session)) {
    // The verbosity is read at each generation, so a change applies to the next one.
    auto composer = std::make_unique<CommitSectionViewModel>(
        session, nullptr, [settings = &appSettings] { return settings->commitMessageVerbosity(); });
    workingTree_ = std::make_unique<WorkingTreeViewModel>(session, std::move(composer));
}

RepositoryViewModels::~RepositoryViewModels() = default;

}  // namespace nemora
