#include "Features/CommitList/CommitListViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/StashManager.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Utilities/Observable.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListCoordinator.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace nemora {

namespace {

using kelvane::GitRef;
using kelvane::RefType;

// "origin/feature/x" -> "feature/x": split once at the first "/", empty
// pieces dropped, the last piece kept.
std::string shortBranchName(const std::string& name) {
    const auto slash = name.find('/');
    if (slash == std::string::npos) return name;
    std::string tail = name.substr(slash + 1);
    return tail.empty() ? name.substr(0, slash) : tail;
}

}  // namespace

CommitListViewModel::CommitListViewModel(RepositorySession& session, QObject* parent)
    : QObject(parent), session_(session),
      rows_(this, [this] { return makeTableRows(); }, nullptr),
      banner_(this, [this] { return activeBanner(); }, [this](const auto&) { emit activeBannerChanged(); }),
      effect_(this, [this] { return branchChipOperationEffect(); },
              [this](const auto&) { emit branchChipOperationEffectChanged(); }),
      canPop_(this, [this] { return canPopLatestStash(); }, [this](const auto&) { emit canPopLatestStashChanged(); }),
      currentBranch_(this, [this] { return currentBranchName(); },
                     [this](const auto&) { emit currentBranchNameChanged(); }) {
    RepositoryContext& context = session_.context();
    const RepositoryContext* reading = &context;
    popover_ = std::make_unique<BranchPopoverController>(
        [reading] { return chipOperationEffect(*reading); },
        [reading] { return !reading->refOperations().operations().empty(); }, session_.clock());
    // The pin follows the running operations (a pull without a name is the
    // current branch's).
    connect(&context.refOperations(), &RefOperationTracker::operationsChanged, popover_.get(),
            &BranchPopoverController::operationsChanged);
    connect(&context.branchManager(), &BranchManager::branchesChanged, popover_.get(),
            &BranchPopoverController::operationsChanged);

    coordinator_ = std::make_unique<CommitListCoordinator>(context, popover_.get());
    coordinator_->start();

    observeDerivedValues();
    observeTableRows();
}

CommitListViewModel::~CommitListViewModel() {
    // The coordinator stops reading before the popover it feeds goes.
    coordinator_.reset();
}

// rows

bool CommitListViewModel::isCurrentCommit(const CommitDisplayPayload& payload,
                                          const std::optional<std::string>& currentBranchName) {
    if (currentBranchName) {
        const bool carriesCurrent = std::any_of(payload.refs.begin(), payload.refs.end(),
                                                [&](const GitRef& ref) { return ref.name == *currentBranchName; });
        if (carriesCurrent) return true;
    }
    return payload.isDetachedHead;
}

std::vector<CommitTableRow> CommitListViewModel::makeTableRows() {
    emit tableRowsComputed();
    const RepositoryContext& context = session_.context();
    const RepositorySelectionController& selection = session_.selection();
    const std::optional<std::string> current = context.currentBranchName();
    const std::vector<std::string>& ids = selection.filteredCommitIDs();
    // Rows that stay share their commit with the rows before: new commits in
    // front or rows taken out keep the old rows in step with a cursor.
    const std::vector<CommitTableRow>& previous = rows_.value();
    std::size_t cursor = 0;

    std::vector<CommitTableRow> rows;
    rows.reserve(ids.size());
    for (const std::string& id : ids) {
        const kelvane::Commit* commit = selection.commitFor(id);
        if (!commit) continue;
        std::shared_ptr<const kelvane::Commit> shared;
        for (std::size_t probe = cursor; probe < std::min(cursor + 2, previous.size()); ++probe) {
            if (previous[probe].id() != id) continue;
            shared = previous[probe].commit;
            cursor = probe + 1;
            break;
        }
        if (!shared) shared = std::make_shared<const kelvane::Commit>(*commit);
        const CommitDisplayPayload& payload = context.commitDisplayPayload(*commit);
        rows.push_back(CommitTableRow{std::move(shared), payload, isCurrentCommit(payload, current)});
    }
    return rows;
}

void CommitListViewModel::observeTableRows() {
    rows_.setChangePublisher([this](const std::vector<CommitTableRow>& previous, const std::vector<CommitTableRow>& rows) {
        emit tableRowsChanged(CommitTableRowsChange::between(previous, rows));
    });
    // Everything the rows read; however many change in one turn, the rows
    // are computed once, on a later turn.
    const auto invalidate = [this] { rows_.invalidate(); };
    RepositoryContext& context = session_.context();
    connect(&session_.selection(), &RepositorySelectionController::filteredCommitIDsChanged, this, invalidate);
    connect(&context.commitManager(), &CommitManager::commitIndexChanged, this, invalidate);
    connect(&context.commitManager(), &CommitManager::commitPrepended, this, invalidate);
    connect(&context.commitManager(), &CommitManager::commitRemoved, this, invalidate);
    connect(&context.branchManager(), &BranchManager::branchesChanged, this, invalidate);
    connect(&context, &RepositoryContext::displayInvalidated, this, invalidate);
    // The table has rows before it first draws.
    rows_.invalidate();
    rows_.flush();
}

void CommitListViewModel::observeDerivedValues() {
    RepositoryContext& context = session_.context();
    RepositoryUIState& uiState = session_.uiState();
    RepositorySelectionController& selection = session_.selection();

    const auto banner = [this] { banner_.invalidate(); };
    connect(&context.conflictManager(), &ConflictManager::currentOperationChanged, this, banner);
    connect(&context.workingTreeManager(), &WorkingTreeManager::hasUnmergedFilesChanged, this, banner);
    connect(&context.workingTreeManager(), &WorkingTreeManager::hasChangesChanged, this, banner);
    connect(&uiState, &RepositoryUIState::showWorkingTreeViewChanged, this, banner);
    connect(&selection, &RepositorySelectionController::selectedFileChanged, this, banner);

    const auto effect = [this] { effect_.invalidate(); };
    connect(&context.refOperations(), &RefOperationTracker::operationsChanged, this, effect);
    connect(&context.branchManager(), &BranchManager::branchesChanged, this, effect);

    connect(&context.stashManager(), &StashManager::stashesChanged, this, [this] { canPop_.invalidate(); });
    connect(&context.branchManager(), &BranchManager::branchesChanged, this, [this] { currentBranch_.invalidate(); });

    connect(&selection, &RepositorySelectionController::selectedCommitIdChanged, this,
            &CommitListViewModel::selectedCommitIdChanged);
    connect(&selection, &RepositorySelectionController::selectedFileChanged, this,
            &CommitListViewModel::selectedFileChanged);
    connect(&selection, &RepositorySelectionController::searchQueryChanged, this,
            &CommitListViewModel::searchQueryChanged);
    connect(&uiState, &RepositoryUIState::suggestedTokensChanged, this, &CommitListViewModel::suggestedTokensChanged);
    connect(&uiState, &RepositoryUIState::showCreateRemoteRepoChanged, this,
            &CommitListViewModel::showCreateRemoteRepoChanged);

    // Start from what is shown now, so the first real change is the first signal.
    banner_.invalidate();
    banner_.flush();
    effect_.invalidate();
    effect_.flush();
    canPop_.invalidate();
    canPop_.flush();
    currentBranch_.invalidate();
    currentBranch_.flush();
}

const CommitTableRow* CommitListViewModel::rowWithId(const std::string& id) const {
    const auto& rows = tableRows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const CommitTableRow& row) { return row.id() == id; });
    return found == rows.end() ? nullptr : &*found;
}

// forwarded

void CommitListViewModel::setSelectedBranch(const std::optional<std::string>& name) {
    if (assignIfChanged(selectedBranch_, name)) emit selectedBranchChanged();
}

std::optional<std::string> CommitListViewModel::currentBranchName() const {
    return session_.context().currentBranchName();
}

const std::optional<GitFile>& CommitListViewModel::selectedFile() const {
    return session_.selection().selectedFile();
}

const std::optional<std::string>& CommitListViewModel::selectedCommitId() const {
    return session_.selection().selectedCommitId();
}

const QString& CommitListViewModel::searchQuery() const {
    return session_.selection().searchQuery();
}

void CommitListViewModel::setSearchQuery(const QString& query) {
    session_.selection().setSearchQuery(query);
    refreshSuggestedTokens();
}

void CommitListViewModel::setSearchTokens(const QList<SearchToken>& tokens) {
    session_.selection().setSearchTokens(tokens);
    refreshSuggestedTokens();
}

const std::vector<SearchToken>& CommitListViewModel::suggestedTokens() const {
    return session_.uiState().suggestedTokens();
}

void CommitListViewModel::setSuggestedTokens(std::vector<SearchToken> tokens) {
    session_.uiState().setSuggestedTokens(std::move(tokens));
}

bool CommitListViewModel::showCreateRemoteRepo() const {
    return session_.uiState().showCreateRemoteRepo();
}

void CommitListViewModel::setShowCreateRemoteRepo(bool show) {
    session_.uiState().setShowCreateRemoteRepo(show);
}

bool CommitListViewModel::canPopLatestStash() const {
    return !session_.context().stashManager().stashes().empty();
}

std::optional<BranchChipOperationEffect> CommitListViewModel::branchChipOperationEffect() const {
    return chipOperationEffect(session_.context());
}

void CommitListViewModel::selectCommit(const std::optional<std::string>& id) {
    session_.selection().selectCommit(id);
}

void CommitListViewModel::selectBranch(const std::optional<std::string>& name,
                                       const std::function<void(const std::string&)>& completion) {
    session_.selection().selectBranch(name, completion);
}

void CommitListViewModel::deselectFile() {
    session_.selection().deselectFile();
}

void CommitListViewModel::showWorkingTreeIfNeeded() {
    session_.selection().showWorkingTreeIfNeeded();
}

void CommitListViewModel::refreshSuggestedTokens() {
    session_.selection().refreshSuggestedTokens();
}

CommitContext CommitListViewModel::resolveCommitContext(const std::string& ref) const {
    return session_.context().resolveCommitContext(ref, CommitContextSource{CommitContextSource::CommitRow{}});
}

QCoro::Task<void> CommitListViewModel::createAndPush(QString name, bool isPrivate) {
    auto creating = session_.actions().createAndPush(std::move(name), isPrivate, AnalyticsSource::button);
    co_await std::move(creating);
}

// derived

std::optional<CommitListViewModel::Banner> CommitListViewModel::activeBanner() const {
    const RepositoryContext& context = session_.context();
    const RepositoryUIState& uiState = session_.uiState();
    if (context.isInConflictMode() && !uiState.showWorkingTreeView()) return Banner::conflicts;
    if (uiState.showWorkingTreeBanner(context, session_.selection())) return Banner::workingTree;
    return std::nullopt;
}

std::optional<BranchChipOperationEffect> CommitListViewModel::chipOperationEffect(const RepositoryContext& context) {
    const std::vector<RefOperation>& operations = context.refOperations().operations();
    if (operations.empty()) return std::nullopt;
    const RefOperation& newest = operations.back();
    using Case = RefOperation::Kind::Case;
    using Kind = BranchChipOperationEffect::Kind;
    switch (newest.kind.kase) {
    case Case::push:
    case Case::pull: {
        const std::optional<std::string> name = newest.refName ? newest.refName : context.currentBranchName();
        if (!name) return std::nullopt;
        return BranchChipOperationEffect{*name, Kind::sync(), true};
    }
    case Case::deleteLocal:
        if (!newest.refName) return std::nullopt;
        return BranchChipOperationEffect{*newest.refName, Kind::deleteLocal(), false};
    case Case::remote: {
        if (!newest.refName) return std::nullopt;
        const bool isTag = newest.kind.refKind == RemoteRefKind::tag;
        const std::string name = isTag ? *newest.refName : shortBranchName(*newest.refName);
        const bool isRunning =
            newest.kind.action == RemoteRefAction::push || newest.phase == RefOperation::Phase::running;
        return BranchChipOperationEffect{name, Kind::remote(newest.kind.action, newest.kind.refKind), isRunning};
    }
    }
    return std::nullopt;
}

std::optional<GitRef> CommitListViewModel::selectedCheckoutRef() const {
    const auto& id = selectedCommitId();
    if (!id) return std::nullopt;
    const CommitTableRow* row = rowWithId(*id);
    if (!row) return std::nullopt;
    const std::optional<std::string> current = currentBranchName();
    bool hasLocal = false;
    for (const GitRef& ref : row->payload.refs) {
        if (ref.type != RefType::localBranch) continue;
        hasLocal = true;
        if (!current || ref.name != *current) return ref;
    }
    if (hasLocal) return std::nullopt;
    const auto remote = std::find_if(row->payload.refs.begin(), row->payload.refs.end(),
                                     [](const GitRef& ref) { return ref.type == RefType::remoteBranch; });
    if (remote == row->payload.refs.end()) return std::nullopt;
    return *remote;
}

BranchRowConfiguration CommitListViewModel::makeBranchRowConfig(std::optional<BranchChipOperationEffect> operationEffect,
                                                                std::optional<std::string> pinnedCommitID) const {
    QPointer<CommitManager> commits(&session_.context().commitManager());
    QPointer<BranchPopoverController> popover(popover_.get());
    BranchRowConfiguration config;
    config.session = &session_;
    config.currentBranchName = currentBranchName();
    config.branchChipOperationEffect = std::move(operationEffect);
    // Only the commit manager's selection, without the selection
    // controller's side effects.
    config.onSelectCommit = [commits](const std::string& id) {
        if (commits) commits->selectCommit(id);
    };
    config.onRefFrameChange = [popover](const GitRef& ref, const QRectF& frame) {
        if (popover) popover->handleRowChipFrameChange(ref, frame);
    };
    config.onDeleteRequested = [popover](const GitRef& ref) {
        if (popover) popover->pinForDelete(ref);
    };
    config.pinnedCommitID = std::move(pinnedCommitID);
    return config;
}

// shortcuts

QCoro::Task<void> CommitListViewModel::popLatestStash() {
    if (!canPopLatestStash()) co_return;
    // The newest stash the list shows, not whatever is newest when git runs.
    std::string newest = session_.context().stashManager().stashes().front().id();
    auto popping = session_.actions().popStash(std::move(newest), AnalyticsSource::keyboardShortcut);
    co_await std::move(popping);
}

QCoro::Task<void> CommitListViewModel::deleteSelectedRef(Confirm confirm) {
    const std::optional<std::string> id = selectedCommitId();
    if (!id) co_return;
    const CommitContext context = resolveCommitContext(*id);
    if (const auto* stash = std::get_if<CommitContext::Stash>(&context.value)) {
        // A dropped stash cannot be brought back: one key must not lose it.
        confirm(PendingConfirmationAction{PendingConfirmationAction::DropStash{stash->id}});
        co_return;
    }
    if (std::holds_alternative<CommitContext::CurrentBranchHead>(context.value)) co_return;
    if (const auto* other = std::get_if<CommitContext::OtherBranchHead>(&context.value)) {
        // Its undo entry brings it back.
        auto deleting = session_.actions().deleteBranch(other->ref.name, AnalyticsSource::keyboardShortcut);
        co_await std::move(deleting);
        co_return;
    }
    const CommitTableRow* row = rowWithId(*id);
    if (!row) co_return;
    const auto remote = std::find_if(row->payload.refs.begin(), row->payload.refs.end(),
                                     [](const GitRef& ref) { return ref.type == RefType::remoteBranch; });
    if (remote == row->payload.refs.end()) co_return;
    confirm(PendingConfirmationAction{PendingConfirmationAction::DeleteRemoteBranch{remote->name, remote->hash}});
}

void CommitListViewModel::checkoutSelectedBranch(const Confirm& confirm) {
    const std::optional<GitRef> ref = selectedCheckoutRef();
    if (!ref) return;
    const BranchRowConfiguration config = makeBranchRowConfig(std::nullopt, std::nullopt);
    if (auto pending = config.checkout(*ref, AnalyticsSource::keyboardShortcut)) confirm(*pending);
}

}  // namespace nemora
