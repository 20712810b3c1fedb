#include "App/Coordinator/RepositoryViewModels.h"

#include "Features/CommitDetail/CommitViewModel.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Toolbar/ToolbarViewModel.h"

namespace nemora {

RepositoryViewModels::RepositoryViewModels(RepositorySession& session,
                                           [[maybe_unused]] WorkspaceServiceProtocol& workspaceService,
                                           [[maybe_unused]] AppSettings& appSettings, QObject* parent)
    : QObject(parent),
      session_(session),
      diff_(std::make_unique<DiffViewModel>(session)),
      commit_(std::make_unique<CommitViewModel>(session)),
      toolbar_(std::make_unique<ToolbarViewModel>(session)),
      conflict_(std::make_unique<ConflictViewModel>(session)) {}

RepositoryViewModels::~RepositoryViewModels() = default;

}  // namespace nemora
