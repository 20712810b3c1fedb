/*
 * Prepares the sidebar's workspaces, branches, stashes and tags as sorted, filtered lists and
 * carries out double clicks on branches. A change signal from a source marks it dirty and
 * invalidates the shared lists. Computing them again prepares only the dirty sources, filters
 * everything by the query and passes the old and new results to apply, which emits the change
 * signals and rebuilds the branch groups. The constructor and setSearchQuery also flush, so
 * callers find current lists as soon as they return. Checkouts run as detached tasks whose errors
 * go to the session's reporter.
 */
#include "Features/Sidebar/SidebarViewModel.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/StashManager.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/GitRefExtensions.h"
#include "Core/Utilities/StringExtensions.h"
#include "Features/CommitList/BranchRowConfiguration.h"
#include "Features/Sidebar/SidebarCollation.h"
#include "Features/Sidebar/WorkspaceListSource.h"

#include <algorithm>
#include <numeric>

namespace nemora {

using kelvane::GitRef;
using kelvane::Stash;

namespace {

// Byte order of UTF-8 is code-point order: case-sensitive, not locale-aware.
bool byName(const GitRef& a, const GitRef& b) { return a.name < b.name; }

// Takes its own copy, so the manager's list keeps its order; refs of equal name stay in the order
// they came in.
std::vector<GitRef> sortedByName(std::vector<GitRef> refs) {
    std::stable_sort(refs.begin(), refs.end(), byName);
    return refs;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The name after its first "/" (empty pieces skipped), else the name; with
// its bytes, as a name that is not UTF-8 came from git.
std::string shortBranchName(const std::string& name) {
    return shortName(GitRef(name, {}, kelvane::RefType::remoteBranch));
}

// Keeps the items whose folded text contains the query, in their old order. The entry folded[i]
// must belong to all[i], and the query must be folded the same way. With folded texts "v1.0" and
// "v2.0" and the query "2.", only the second item is returned; an empty query returns them all.
template <typename T>
std::vector<T> pick(const std::vector<T>& all, const std::vector<QString>& folded, const QString& query) {
    if (query.isEmpty()) return all;
    std::vector<T> result;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (folded[i].contains(query)) result.push_back(all[i]);
    }
    return result;
}

}  // namespace

// Each source prepared once per change of it: sorted, with folded names.
struct SidebarViewModel::Sources {
    // All four start dirty, so the first computation fills every list.
    bool workspacesDirty = true;
    bool branchesDirty = true;
    bool stashesDirty = true;
    bool tagsDirty = true;

    // Each folded list runs parallel to its sorted list: entry i of one belongs to entry i of the
    // other, so the two must be rebuilt together.
    QList<Workspace> sortedWorkspaces;
    std::vector<QString> foldedWorkspaceNames;
    SidebarBranchIndex local;
    SidebarBranchIndex remote;
    std::vector<Stash> stashes;
    std::vector<QString> foldedStashMessages;
    std::vector<GitRef> tags;
    std::vector<QString> foldedTagNames;
};

SidebarViewModel::SidebarViewModel(RepositorySession& session, std::unique_ptr<WorkspaceListSource> workspaces,
                                   QObject* parent)
    : QObject(parent),
      session_(session),
      workspaceSource_(std::move(workspaces)),
      sources_(std::make_unique<Sources>()),
      lists_(this, [this] { return computeFilteredLists(); }, {}) {
    // The publisher has to be in place before the first flush below, because the branch groups are
    // filled only in apply.
    lists_.setChangePublisher(
        [this](const FilteredLists& previous, const FilteredLists& current) { apply(previous, current); });

    RepositoryContext& context = session_.context();
    connect(&context.branchManager(), &BranchManager::branchesChanged, this, [this] {
        // The flag goes up before the lists are invalidated, since the computation looks at
        // nothing else to tell whether a source must be read again. The signal at the end is sent
        // even when the filtered lists come out the same, as when only the current branch has
        // changed.
        sources_->branchesDirty = true;
        lists_.invalidate();
        emit branchesChanged();
    });
    connect(&context.stashManager(), &StashManager::stashesChanged, this, [this] {
        sources_->stashesDirty = true;
        lists_.invalidate();
    });
    connect(&context.refManager(), &RefManager::tagsChanged, this, [this] {
        sources_->tagsDirty = true;
        lists_.invalidate();
    });
    // Running deletions are not part of the lists, so the signal is passed straight on and nothing
    // is computed again.
    connect(&context.refOperations(), &RefOperationTracker::operationsChanged, this,
            &SidebarViewModel::deletingRefsChanged);
    workspaceSource_->observeWorkspaces(this, [this] {
        sources_->workspacesDirty = true;
        lists_.invalidate();
    });

    lists_.invalidate();
    lists_.flush();
}

SidebarViewModel::~SidebarViewModel() = default;

// The flush makes the lists fit the new query before this returns. SidebarView relies on that, as
// it updates the visible sections straight afterwards.
void SidebarViewModel::setSearchQuery(const QString& query) {
    searchQuery_ = query;
    lists_.invalidate();
    lists_.flush();
}

const std::optional<kelvane::Branches>& SidebarViewModel::branches() const {
    return session_.context().branchManager().branches();
}

// Brings each dirty source up to date on its own, so typing in the filter, which marks none of
// them dirty, does not sort or fold anything again. The results do not depend on the query.
void SidebarViewModel::rebuildSources() {
    Sources& s = *sources_;
    if (s.workspacesDirty) {
        s.workspacesDirty = false;
        const QList<Workspace>& all = workspaceSource_->workspaces();
        std::vector<QString> names;
        names.reserve(all.size());
        for (const Workspace& workspace : all) names.push_back(workspace.name);
        const std::vector<int> ranks = SidebarCollation::ranks(names);
        // Sorts positions instead of workspaces, so that one order serves both parallel lists.
        // With names "b", "a" and ranks 1, 0, the order 0, 1 becomes 1, 0 and "a" is appended
        // first. Equal ranks keep the order of the source.
        std::vector<int> order(all.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&ranks](int a, int b) { return ranks[a] < ranks[b]; });
        s.sortedWorkspaces.clear();
        s.foldedWorkspaceNames.clear();
        for (int i : order) {
            s.sortedWorkspaces.append(all[i]);
            s.foldedWorkspaceNames.push_back(foldedForMatching(all[i].name));
        }
    }
    if (s.branchesDirty) {
        s.branchesDirty = false;
        const auto& branches = this->branches();
        // Until the branches are loaded both indexes are empty. The positions used later count in
        // the sorted order given to the index here.
        s.local = branches ? SidebarBranchIndex(sortedByName(branches->local),
                                                [](const GitRef& ref) { return fromStd(ref.name); })
                           : SidebarBranchIndex();
        // A remote branch shows without its remote while there is one remote;
        // with several, "main" would be listed once for each, so each keeps its
        // remote's name and the branches group by remote.
        const bool severalRemotes = branches && namesSeveralRemotes(branches->remote);
        // With a single remote, "origin/main" is shown as "main"; once a second remote is present
        // it is shown in full. The order follows the full name in both cases.
        s.remote = branches ? SidebarBranchIndex(sortedByName(branches->remote),
                                                 [severalRemotes](const GitRef& ref) {
                                                     return fromStd(severalRemotes ? ref.name : shortName(ref));
                                                 })
                            : SidebarBranchIndex();
    }
    if (s.stashesDirty) {
        s.stashesDirty = false;
        // A copy, sorted by message, so the stashes do not appear in the order the manager keeps
        // them.
        s.stashes = session_.context().stashManager().stashes();
        std::stable_sort(s.stashes.begin(), s.stashes.end(),
                         [](const Stash& a, const Stash& b) { return a.message < b.message; });
        s.foldedStashMessages.clear();
        for (const Stash& stash : s.stashes) s.foldedStashMessages.push_back(foldedForMatching(fromStd(stash.message)));
    }
    if (s.tagsDirty) {
        s.tagsDirty = false;
        s.tags = sortedByName(session_.context().refManager().tags());
        s.foldedTagNames.clear();
        for (const GitRef& tag : s.tags) s.foldedTagNames.push_back(foldedForMatching(fromStd(tag.name)));
    }
}

// Builds one complete result from the prepared sources. They must be brought up to date first,
// because the positions taken below are valid only for the indexes held at that moment.
SidebarViewModel::FilteredLists SidebarViewModel::computeFilteredLists() {
    rebuildSources();
    const Sources& s = *sources_;
    const QString trimmed = searchQuery_.trimmed();
    // The query is folded like the names, so a plain substring test is enough. A query of spaces
    // alone becomes empty and filters nothing, in step with how SidebarView decides whether a
    // search is active.
    const QString query = trimmed.isEmpty() ? QString() : foldedForMatching(trimmed);

    FilteredLists lists;
    lists.sortedWorkspaces = s.sortedWorkspaces;
    if (query.isEmpty()) {
        lists.workspaces = s.sortedWorkspaces;
    } else {
        for (qsizetype i = 0; i < s.sortedWorkspaces.size(); ++i) {
            if (s.foldedWorkspaceNames[static_cast<std::size_t>(i)].contains(query)) {
                lists.workspaces.append(s.sortedWorkspaces[i]);
            }
        }
    }
    // Positions and refs run in parallel: for positions 0 and 3, the list holds the refs at 0 and
    // 3 of the index. The positions are kept because the groups are built from them in apply, and
    // the refs are shared with the index instead of copied.
    lists.localPositions = s.local.matching(query);
    lists.localBranches.reserve(lists.localPositions.size());
    for (int position : lists.localPositions) lists.localBranches.push_back(s.local.sharedRef(position));
    lists.remotePositions = s.remote.matching(query);
    lists.remoteBranches.reserve(lists.remotePositions.size());
    for (int position : lists.remotePositions) lists.remoteBranches.push_back(s.remote.sharedRef(position));
    lists.stashes = pick(s.stashes, s.foldedStashMessages, query);
    lists.tags = pick(s.tags, s.foldedTagNames, query);
    return lists;
}

bool SidebarViewModel::FilteredLists::sameRefs(const std::vector<std::shared_ptr<const GitRef>>& a,
                                               const std::vector<std::shared_ptr<const GitRef>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x == y || *x == *y; });
}

void SidebarViewModel::apply(const FilteredLists& previous, const FilteredLists& current) {
    // `current` was computed just now, so its positions are those of the
    // indexes held.
    if (previous.sortedWorkspaces != current.sortedWorkspaces) emit sortedWorkspacesChanged();
    if (previous.workspaces != current.workspaces) emit filteredWorkspacesChanged();
    if (previous.localBranches != current.localBranches) {
        emit filteredLocalBranchesChanged();
        // The groups change after the filtered signal and before their own, so a slot on the
        // filtered signal still sees the old groups; whoever reads groups must wait for the
        // grouped signal.
        groupedLocal_ = sources_->local.groups(current.localPositions);
        emit groupedLocalBranchesChanged();
    }
    if (previous.remoteBranches != current.remoteBranches) {
        emit filteredRemoteBranchesChanged();
        groupedRemote_ = sources_->remote.groups(current.remotePositions);
        emit groupedRemoteBranchesChanged();
    }
    if (previous.stashes != current.stashes) emit filteredStashesChanged();
    if (previous.tags != current.tags) emit filteredTagsChanged();
}

BranchSyncStatus SidebarViewModel::branchSyncStatus(const std::string& branchName) const {
    return session_.context().branchSyncStatus(branchName);
}

CommitContext SidebarViewModel::resolveCommitContext(const std::string& ref, const CommitContextSource& source) const {
    return session_.context().resolveCommitContext(ref, source);
}

namespace {

// Turns a task with a result into one without, as startDetached is given here. The task is moved
// into the coroutine's own parameter and so lives until it is done, and an exception from it still
// passes through to the error handler.
QCoro::Task<void> dropResult(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

// Checks the branch out unless it is already the current one. The call returns before the checkout
// is done; a failure is shown as an alert, but a cancellation stays silent. The reporter is
// captured by reference and so must outlive the task.
void SidebarViewModel::handleLocalBranchDoubleClick(const GitRef& ref) {
    const auto& branches = this->branches();
    if (branches && branches->current && *branches->current == ref.name) return;
    auto task = session_.actions().checkoutBranch(ref.name, false, AnalyticsSource::sidebar);
    startDetached(this, dropResult(std::move(task)), [&reporter = session_.errorReporter()](std::exception_ptr error) {
        if (!isCancellation(error)) reporter.showAlert(error);
    });
}

// Either starts a checkout and returns nothing, or returns an action the caller must have
// confirmed, because it would reset a local branch. For "origin/main" the local twin is the branch
// named "main".
std::optional<PendingConfirmationAction> SidebarViewModel::handleRemoteBranchDoubleClick(const GitRef& ref) {
    const std::string branch = shortName(ref);
    auto onFailure = [&reporter = session_.errorReporter()](std::exception_ptr error) {
        if (!isCancellation(error)) reporter.showAlert(error);
    };
    // The chips' rule: the reset goes to the clicked branch, never to
    // another remote's branch of the same name.
    const auto& branches = this->branches();
    const bool hasLocalTwin = branches && std::any_of(branches->local.begin(), branches->local.end(),
                                                      [&branch](const GitRef& local) { return local.name == branch; });
    // Stays empty when the twin has no upstream, and then never equals the clicked ref. If "main"
    // tracks "fork/main" and "origin/main" is clicked, the names differ, so the test below does
    // not stop here even when the twin is in step with its own upstream.
    std::optional<std::string> twinUpstream;
    const auto& upstreams = session_.context().branchManager().upstreams();
    if (const auto found = upstreams.find(branch); found != upstreams.end()) twinUpstream = found->second.refName();
    const BranchSyncStatus status = branchSyncStatus(branch);
    // A twin in step with this very branch is left as it is.
    if (hasLocalTwin && twinUpstream == ref.name && status == BranchSyncStatus::synced) return std::nullopt;
    const std::optional<std::string> current = branches ? branches->current : std::nullopt;
    using Plan = BranchRowConfiguration::CheckoutPlan;
    // The plan is chosen from the state read just now; this method only carries it out.
    const Plan plan = BranchRowConfiguration::checkoutPlan(ref, current, hasLocalTwin, status, twinUpstream);
    switch (plan.kind) {
    case Plan::Kind::nothing: return std::nullopt;
    case Plan::Kind::checkoutBranch: {
        auto task = session_.actions().checkoutBranch(plan.branch, false, AnalyticsSource::sidebar);
        startDetached(this, dropResult(std::move(task)), onFailure);
        return std::nullopt;
    }
    case Plan::Kind::checkoutMatchingRemote: {
        auto task = session_.actions().checkoutMatchingRemote(plan.branch, plan.remoteBranch, AnalyticsSource::sidebar);
        startDetached(this, dropResult(std::move(task)), onFailure);
        return std::nullopt;
    }
    case Plan::Kind::confirmReset:
        // Nothing has been changed at this point. The action carries the local branch's present
        // tip along with both names, and SidebarView puts it in the pending store.
        return PendingConfirmationAction{PendingConfirmationAction::CheckoutAndResetToRemote{
            plan.branch, plan.remoteBranch, localBranchTip(branches, plan.branch)}};
    }
    // Each case above returns, so this only gives the function a result on the path after the
    // switch.
    return std::nullopt;
}

// Looks through the running operations for a deletion on a remote that concerns this ref.
// Operations of another kind, and those without a ref name, are passed over.
bool SidebarViewModel::isDeletingRemoteRef(const GitRef& ref) const {
    for (const RefOperation& operation : session_.context().refOperations().operations()) {
        const auto& kind = operation.kind;
        if (kind.kase != RefOperation::Kind::Case::remote || kind.action != RemoteRefAction::delete_) continue;
        if (!operation.refName) continue;
        // Kinds are compared before names, so deleting a tag "v1" does not mark a remote branch
        // whose short name is also "v1".
        const bool sameKind = (kind.refKind == RemoteRefKind::branch && ref.type == kelvane::RefType::remoteBranch) ||
                              (kind.refKind == RemoteRefKind::tag && ref.type == kelvane::RefType::tag);
        if (!sameKind) continue;
        if (*operation.refName == ref.name || shortBranchName(*operation.refName) == shortName(ref)) return true;
    }
    return false;
}

}  // namespace nemora
