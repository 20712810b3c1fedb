/*
 * Presents the view model's filtered lists as a tree of up to three levels: section, row, and
 * branch inside a prefix group. A signal from the view model either rebuilds a section's rows,
 * which syncRows matches by id against the present ones so that rows that stay keep their place in
 * the views, or only announces again what data looks up live. Section nodes are made once, and
 * shown_ lists those now at the top level; a section missing from it is updated without signals.
 * Rebuilding comes before updateVisibility, so a section appears with its new rows already in
 * place.
 */
#include "Features/Sidebar/SidebarTreeModel.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "Features/Sidebar/SidebarBranchKind.h"
#include "Features/Sidebar/SidebarViewModel.h"

#include <QKeySequence>

#include <algorithm>

namespace nemora {

using Kind = SidebarRow::Kind;

// An index carries the address of its node, so children are held by pointer: the vector can grow
// or shift without moving the nodes themselves.
struct SidebarTreeModel::Node {
    // None for a section.
    Node* parent = nullptr;
    SidebarRow data;
    // The rows of a section.
    std::vector<std::unique_ptr<Node>> children;
    // The branches of a prefix group: kept in one list, as a group can hold
    // thousands and a search replaces them on every keystroke.
    std::vector<SidebarRow> leaves;
    // Place among its siblings; renumbered lazily after the children moved.
    int row = 0;
    // False from an insertion or removal among the children until renumberChildren runs; their row
    // must not be read in between.
    bool childRowsValid = true;

    void renumberChildren() {
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->row = static_cast<int>(i);
        childRowsValid = true;
    }
};

namespace {

// The limit is inclusive: syncRows still makes 64 separate runs one by one and replaces the whole
// list at 65.
constexpr int maxRunsPerChange = 64;
// Nodes are aligned, so the lowest bit of an index's id is free to mark a
// branch inside a group.
constexpr quintptr leafTag = 1;

QString treeText(const std::string& text) { return QString::fromStdString(text); }

SidebarRow branchRow(SidebarSection section, const std::shared_ptr<const kelvane::GitRef>& ref, const QString& id,
                     const QString& title) {
    return SidebarRow{Kind::branch, section, id, title, ref, nullptr, nullptr};
}

}  // namespace

// The order matters. The section nodes come first, as section() dereferences their slots. The rows
// are filled while shown_ is still empty, so each rebuild finds its section detached and sends no
// signals.
SidebarTreeModel::SidebarTreeModel(SidebarViewModel& viewModel, QObject* parent)
    : QAbstractItemModel(parent), viewModel_(viewModel) {
    for (SidebarSection section : allSidebarSections) {
        auto node = std::make_unique<Node>();
        node->data.kind = Kind::section;
        node->data.section = section;
        node->data.id = defaultsKey(section);
        node->data.title = Localized(titleKey(section));
        sections_[static_cast<std::size_t>(section)] = std::move(node);
    }
    rebuildHints();
    rebuildWorkspaces();
    rebuildBranches(SidebarSection::local);
    rebuildBranches(SidebarSection::remote);
    rebuildStashes();
    rebuildTags();
    for (SidebarSection s : allSidebarSections) shown_.push_back(&section(s));

    // A new order can change a workspace's shortcut while its row stays equal, so a sync would not
    // report it; the rows are announced again instead.
    connect(&viewModel_, &SidebarViewModel::sortedWorkspacesChanged, this, [this] {
        rebuildHints();
        refreshSection(SidebarSection::workspaces);
    });
    connect(&viewModel_, &SidebarViewModel::filteredWorkspacesChanged, this, [this] {
        rebuildWorkspaces();
        updateVisibility();
    });
    connect(&viewModel_, &SidebarViewModel::groupedLocalBranchesChanged, this, [this] {
        rebuildBranches(SidebarSection::local);
        updateVisibility();
    });
    connect(&viewModel_, &SidebarViewModel::groupedRemoteBranchesChanged, this, [this] {
        rebuildBranches(SidebarSection::remote);
        updateVisibility();
    });
    connect(&viewModel_, &SidebarViewModel::filteredStashesChanged, this, [this] {
        rebuildStashes();
        updateVisibility();
    });
    connect(&viewModel_, &SidebarViewModel::filteredTagsChanged, this, [this] {
        rebuildTags();
        updateVisibility();
    });
    // Which branch is current is not kept in the rows but looked up by data, so the local rows
    // only need to be announced, not rebuilt.
    connect(&viewModel_, &SidebarViewModel::branchesChanged, this,
            [this] { refreshSection(SidebarSection::local); });
    // Only remote branches and tags can show as loading, so no other section needs a refresh.
    connect(&viewModel_, &SidebarViewModel::deletingRefsChanged, this, [this] {
        refreshSection(SidebarSection::remote);
        refreshSection(SidebarSection::tags);
    });
}

SidebarTreeModel::~SidebarTreeModel() = default;

// The enum's values serve as positions in sections_, so they have to stay consecutive from 0.
SidebarTreeModel::Node& SidebarTreeModel::section(SidebarSection section) const {
    return *sections_[static_cast<std::size_t>(section)];
}

// Climbs to the section above the node and looks for it in shown_. Views know only what hangs
// below a shown section, so this decides whether a change is announced.
bool SidebarTreeModel::isAttached(const Node& node) const {
    const Node* top = &node;
    while (top->parent) top = top->parent;
    return std::find(shown_.begin(), shown_.end(), top) != shown_.end();
}

// Gives an invalid index for a hidden section. For a node below a section it doesn't check whether
// that section is shown, so ask isAttached first where that matters. Stale row numbers are brought
// up to date on the way.
QModelIndex SidebarTreeModel::indexOf(const Node& node) const {
    if (!node.parent) {
        const auto found = std::find(shown_.begin(), shown_.end(), &node);
        if (found == shown_.end()) return {};
        return createIndex(static_cast<int>(found - shown_.begin()), 0, const_cast<Node*>(&node));
    }
    if (!node.parent->childRowsValid) node.parent->renumberChildren();
    return createIndex(node.row, 0, const_cast<Node*>(&node));
}

// The workspace rows depend on the search only through the command rows, so they are rebuilt here
// just when showsCommands changes. The visibility is checked on every call, as it depends on
// isSearchActive too.
void SidebarTreeModel::setSearchState(bool isSearchActive, bool showsCommands) {
    const bool commandsChanged = showsCommands != showsCommands_;
    isSearchActive_ = isSearchActive;
    showsCommands_ = showsCommands;
    if (commandsChanged) rebuildWorkspaces();
    updateVisibility();
}

void SidebarTreeModel::setSelectedWorkspaceID(const QString& id) {
    if (id == selectedWorkspaceID_) return;
    selectedWorkspaceID_ = id;
    refreshSection(SidebarSection::workspaces);
}

// Looks at the filtered lists, not at the rows. The two commands are no match, so a search that
// finds no workspace hides their section even while they are in it.
bool SidebarTreeModel::hasMatches(SidebarSection s) const {
    switch (s) {
    case SidebarSection::workspaces: return !viewModel_.filteredWorkspaces().isEmpty();
    case SidebarSection::local: return !viewModel_.filteredLocalBranches().empty();
    case SidebarSection::remote: return !viewModel_.filteredRemoteBranches().empty();
    case SidebarSection::stashes: return !viewModel_.filteredStashes().empty();
    case SidebarSection::tags: return !viewModel_.filteredTags().empty();
    }
    return true;
}

// Walks the sections in their fixed order, with position as the place the next visible one belongs
// at. If all five are shown and only local and tags match, workspaces goes from 0, local stays at
// 0, remote and stashes both go from 1, and tags stays at 1.
void SidebarTreeModel::updateVisibility() {
    int position = 0;
    for (SidebarSection s : allSidebarSections) {
        Node* node = &section(s);
        const bool shows = !isSearchActive_ || hasMatches(s);
        // shown_ keeps the order of allSidebarSections, so a section that is shown can only be at
        // this position, and one comparison is enough.
        const bool shown = position < static_cast<int>(shown_.size()) && shown_[static_cast<std::size_t>(position)] == node;
        if (shows && !shown) {
            beginInsertRows(QModelIndex(), position, position);
            shown_.insert(shown_.begin() + position, node);
            endInsertRows();
        } else if (!shows && shown) {
            beginRemoveRows(QModelIndex(), position, position);
            shown_.erase(shown_.begin() + position);
            endRemoveRows();
        }
        if (shows) ++position;
    }
}

// The rows of a section: one node each, a group's branches inside its node.
struct SidebarTreeModel::ChildRows {
    SidebarTreeModel& model;
    Node& parent;
    // Used up during the sync: insert and update move rows out of it, so the id at a position
    // already passed must not be read again.
    std::vector<RowTree>& next;

    std::size_t size() const { return parent.children.size(); }
    const QString& id(std::size_t i) const { return parent.children[i]->data.id; }
    std::size_t nextSize() const { return next.size(); }
    const QString& nextID(std::size_t j) const { return next[j].row.id; }
    void clear() { parent.children.clear(); }
    void erase(std::size_t start, std::size_t end) {
        parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(start),
                              parent.children.begin() + static_cast<std::ptrdiff_t>(end));
        parent.childRowsValid = false;
    }
    void insert(std::size_t at, std::size_t from, std::size_t to) {
        std::vector<std::unique_ptr<Node>> fresh;
        fresh.reserve(to - from);
        for (std::size_t j = from; j < to; ++j) {
            auto node = std::make_unique<Node>();
            node->parent = &parent;
            node->data = std::move(next[j].row);
            // The branches arrive with their group's node. Inserting the group announces the whole
            // subtree, so they need no signals of their own.
            node->leaves = std::move(next[j].children);
            fresh.push_back(std::move(node));
        }
        parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(at),
                               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        parent.childRowsValid = false;
    }
    void update(std::size_t at, std::size_t j, bool notify) {
        if (!parent.childRowsValid) parent.renumberChildren();
        Node& node = *parent.children[at];
        // Only the contents change; the node stays where it is, and so do the indexes that point
        // to it.
        if (!(node.data == next[j].row)) {
            node.data = std::move(next[j].row);
            if (notify) {
                const QModelIndex changed = model.indexOf(node);
                emit model.dataChanged(changed, changed);
            }
        }
        // Comparing two group rows says nothing about their branches, so these are synced even
        // when the group's own row is unchanged.
        if (node.data.kind == Kind::branchGroup) model.syncLeaves(node, std::move(next[j].children));
    }
    // Renumbers once after all runs instead of after each one.
    void finish() {
        if (!parent.childRowsValid) parent.renumberChildren();
    }
};

// The branches of a prefix group.
struct SidebarTreeModel::LeafRows {
    SidebarTreeModel& model;
    Node& group;
    std::vector<SidebarRow>& next;

    std::size_t size() const { return group.leaves.size(); }
    const QString& id(std::size_t i) const { return group.leaves[i].id; }
    std::size_t nextSize() const { return next.size(); }
    const QString& nextID(std::size_t j) const { return next[j].id; }
    void clear() { group.leaves.clear(); }
    void erase(std::size_t start, std::size_t end) {
        group.leaves.erase(group.leaves.begin() + static_cast<std::ptrdiff_t>(start),
                           group.leaves.begin() + static_cast<std::ptrdiff_t>(end));
    }
    void insert(std::size_t at, std::size_t from, std::size_t to) {
        // Taking over the whole vector saves moving thousands of rows one by one. It leaves next
        // empty, which does no harm: syncRows read its size beforehand and has reached its end
        // with this run.
        if (group.leaves.empty() && from == 0 && to == next.size()) {
            group.leaves = std::move(next);
            return;
        }
        group.leaves.insert(group.leaves.begin() + static_cast<std::ptrdiff_t>(at),
                            std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(from)),
                            std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(to)));
    }
    void update(std::size_t at, std::size_t j, bool notify) {
        if (group.leaves[at] == next[j]) return;
        group.leaves[at] = std::move(next[j]);
        if (notify) {
            const QModelIndex changed = model.leafIndex(group, static_cast<int>(at));
            emit model.dataChanged(changed, changed);
        }
    }
    // Nothing to renumber, as a branch's place in leaves is its row.
    void finish() {}
};

// Turns the present rows into the next ones in three passes: mark what stays, remove the rest,
// then walk both lists to update and insert. From a, b, c to b, d, c it removes a, updates b at 0,
// inserts d at 1 and updates c at 2. Without notify the same steps run and no signals are sent.
template <typename Rows>
void SidebarTreeModel::syncRows(Rows& rows, bool notify, const QModelIndex& parentIndex) {
    const std::size_t nextCount = rows.nextSize();
    QHash<QString, int> positions;
    positions.reserve(static_cast<qsizetype>(nextCount));
    for (std::size_t j = 0; j < nextCount; ++j) positions.insert(rows.nextID(j), static_cast<int>(j));

    // Rows that stay are those found again in the same relative order; any
    // other goes and comes back, which only happens when the order changed.
    std::vector<char> keep(rows.size(), 0);
    std::vector<char> nextKept(nextCount, 0);
    // The position in next of the last row kept; a row stays only if its own lies further on. The
    // choice goes front to back and isn't always the smallest change: from a, b, c to b, c, a it
    // keeps a, at position 2, and b and c go and come back.
    int last = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto found = positions.constFind(rows.id(i));
        if (found != positions.cend() && *found > last) {
            keep[i] = 1;
            last = *found;
            nextKept[static_cast<std::size_t>(*found)] = 1;
        }
    }
    // Many scattered runs (a first letter typed among thousands of rows) cost
    // more as single moves than the rows replaced at once: each move makes
    // the views revisit their kept indexes.
    int runs = 0;
    // A run is a stretch of neighbouring rows that leave or arrive together and cost one pair of
    // begin and end calls. Rows marked go, go, stay, go make two runs.
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (!keep[i] && (i == 0 || keep[i - 1])) ++runs;
    }
    for (std::size_t j = 0; j < nextCount; ++j) {
        if (!nextKept[j] && (j == 0 || nextKept[j - 1])) ++runs;
    }
    if (runs > maxRunsPerChange) {
        // Without rows the last row to remove would be -1, which is no valid range.
        if (rows.size() > 0) {
            if (notify) beginRemoveRows(parentIndex, 0, static_cast<int>(rows.size()) - 1);
            rows.clear();
            if (notify) endRemoveRows();
        }
        // With no marks left the removal loop below has nothing to do, and as rows is now empty,
        // the last loop inserts all of next as one run.
        keep.clear();
    }
    // Works from the end, so that removing a run doesn't shift the rows in front of it and their
    // marks in keep still fit.
    for (int i = static_cast<int>(keep.size()) - 1; i >= 0;) {
        if (keep[static_cast<std::size_t>(i)]) {
            --i;
            continue;
        }
        const int end = i;
        while (i >= 0 && !keep[static_cast<std::size_t>(i)]) --i;
        const int start = i + 1;
        if (notify) beginRemoveRows(parentIndex, start, end);
        // Qt takes the last row of the range, erase the one after it, hence the + 1.
        rows.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end) + 1);
        if (notify) endRemoveRows();
    }

    // What is left of the old rows appears in next in the same order, so k can move along with j
    // and meets each of them in turn.
    std::size_t k = 0;
    for (std::size_t j = 0; j < nextCount;) {
        if (k < rows.size() && rows.id(k) == rows.nextID(j)) {
            rows.update(k, j, notify);
            ++k;
            ++j;
            continue;
        }
        // The run to insert reaches up to the next row that stayed, or to the end of next once k
        // has passed the last old row.
        std::size_t runEnd = j;
        while (runEnd < nextCount && (k >= rows.size() || rows.id(k) != rows.nextID(runEnd))) ++runEnd;
        const int count = static_cast<int>(runEnd - j);
        if (notify) beginInsertRows(parentIndex, static_cast<int>(k), static_cast<int>(k) + count - 1);
        rows.insert(k, j, runEnd);
        if (notify) endInsertRows();
        k += static_cast<std::size_t>(count);
        j = runEnd;
    }
    rows.finish();
}

// The parent's index is taken before anything changes. For a hidden section notify is false and
// the rows change silently; updateVisibility announces the section as a whole when it comes back.
void SidebarTreeModel::syncChildren(Node& parent, std::vector<RowTree> next) {
    const bool notify = isAttached(parent);
    ChildRows rows{*this, parent, next};
    syncRows(rows, notify, notify ? indexOf(parent) : QModelIndex());
}

// Runs in the middle of the parent's own sync. The rows before the group are already final and
// update has renumbered the children, so the group's index agrees with what the views have been
// told so far.
void SidebarTreeModel::syncLeaves(Node& group, std::vector<SidebarRow> next) {
    const bool notify = isAttached(group);
    LeafRows rows{*this, group, next};
    syncRows(rows, notify, notify ? indexOf(group) : QModelIndex());
}

void SidebarTreeModel::rebuildWorkspaces() {
    std::vector<RowTree> rows;
    for (const Workspace& workspace : viewModel_.filteredWorkspaces()) {
        SidebarRow row;
        row.kind = Kind::workspace;
        row.section = SidebarSection::workspaces;
        // Workspaces and commands are siblings, so the prefixes keep their ids apart.
        row.id = QStringLiteral("workspace:") + workspace.id();
        // Two folders of one name are told apart by the folders holding them.
        row.title = workspace.title(viewModel_.sortedWorkspaces());
        row.workspace = std::make_shared<const Workspace>(workspace);
        rows.push_back(RowTree{std::move(row), {}});
    }
    // The commands come after the workspaces and have fixed ids, so they stay in place when the
    // filter changes the rows above them.
    if (showsCommands_) {
        SidebarRow open;
        open.kind = Kind::openCommand;
        open.section = SidebarSection::workspaces;
        open.id = QStringLiteral("command:open");
        open.title = Localized(QStringLiteral("sidebar.command.open"));
        rows.push_back(RowTree{std::move(open), {}});
        SidebarRow clone;
        clone.kind = Kind::cloneCommand;
        clone.section = SidebarSection::workspaces;
        clone.id = QStringLiteral("command:clone");
        clone.title = Localized(QStringLiteral("sidebar.command.clone"));
        rows.push_back(RowTree{std::move(clone), {}});
    }
    syncChildren(section(SidebarSection::workspaces), std::move(rows));
}

// A group not marked as grouped becomes a plain branch row, made from its first item under the
// group's own id and title. A real group becomes one node that holds its branches as leaves.
void SidebarTreeModel::rebuildBranches(SidebarSection s) {
    const auto& groups =
        s == SidebarSection::local ? viewModel_.groupedLocalBranches() : viewModel_.groupedRemoteBranches();
    std::vector<RowTree> rows;
    rows.reserve(groups.size());
    for (const SidebarBranchGroup& group : groups) {
        if (!group.isGrouped) {
            // Calling front on an empty list is undefined, so a group without items is left out.
            if (group.items.empty()) continue;
            rows.push_back(RowTree{branchRow(s, group.items.front().ref, group.id, group.title), {}});
            continue;
        }
        RowTree tree;
        tree.row.kind = Kind::branchGroup;
        tree.row.section = s;
        tree.row.id = group.id;
        tree.row.title = group.title;
        tree.children.reserve(group.items.size());
        for (const SidebarBranchItem& item : group.items) {
            tree.children.push_back(branchRow(s, item.ref, item.name, item.title));
        }
        rows.push_back(std::move(tree));
    }
    syncChildren(section(s), std::move(rows));
}

void SidebarTreeModel::rebuildStashes() {
    std::vector<RowTree> rows;
    for (const kelvane::Stash& stash : viewModel_.filteredStashes()) {
        SidebarRow row;
        row.kind = Kind::stash;
        row.section = SidebarSection::stashes;
        // The hash stays the same when a stash moves up or down the list, so removing one stash
        // leaves the rows of the others alone.
        row.id = QStringLiteral("stash:") + treeText(stash.hash);
        row.title = treeText(stash.message);
        row.stash = std::make_shared<const kelvane::Stash>(stash);
        rows.push_back(RowTree{std::move(row), {}});
    }
    syncChildren(section(SidebarSection::stashes), std::move(rows));
}

void SidebarTreeModel::rebuildTags() {
    std::vector<RowTree> rows;
    for (const kelvane::GitRef& tag : viewModel_.filteredTags()) {
        SidebarRow row;
        row.kind = Kind::tag;
        row.section = SidebarSection::tags;
        row.id = QStringLiteral("tag:") + treeText(tag.name);
        row.title = treeText(tag.name);
        row.ref = std::make_shared<const kelvane::GitRef>(tag);
        rows.push_back(RowTree{std::move(row), {}});
    }
    syncChildren(section(SidebarSection::tags), std::move(rows));
}

// Places come from the sorted list, not the filtered one, so a search doesn't change which number
// belongs to a workspace.
void SidebarTreeModel::rebuildHints() {
    workspacePlaces_.clear();
    const auto& sorted = viewModel_.sortedWorkspaces();
    workspaceCount_ = static_cast<int>(sorted.size());
    // The first place counts when two share an identity.
    for (int i = 0; i < workspaceCount_; ++i) {
        const QString id = sorted[i].id();
        if (!workspacePlaces_.contains(id)) workspacePlaces_.insert(id, i);
    }
}

// The first eight workspaces get 1 to 8, and 9 goes to the last one when there are more than
// eight. With twelve, places 0 to 7 show 1 to 8, place 11 shows 9, and places 8 to 10 show
// nothing.
std::optional<QString> SidebarTreeModel::shortcutHint(const Workspace& workspace) const {
    const auto found = workspacePlaces_.constFind(workspace.id());
    if (found == workspacePlaces_.cend()) return std::nullopt;
    const int place = *found;
    int number = 0;
    if (place <= 7) {
        number = place + 1;
    } else if (workspaceCount_ > 8 && place == workspaceCount_ - 1) {
        number = 9;
    } else {
        return std::nullopt;
    }
    // The key codes of the digits follow one another, so adding number to Key_0 gives the matching
    // key.
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)).toString(QKeySequence::NativeText);
}

// Announces the rows as changed without touching them, for values that data looks up live. One
// signal can only cover rows under the same parent, so each group's branches get their own.
void SidebarTreeModel::refreshSection(SidebarSection s) {
    Node& node = section(s);
    if (!isAttached(node) || node.children.empty()) return;
    const QModelIndex parentIndex = indexOf(node);
    emit dataChanged(index(0, 0, parentIndex), index(static_cast<int>(node.children.size()) - 1, 0, parentIndex));
    for (const auto& child : node.children) {
        if (child->leaves.empty()) continue;
        emit dataChanged(leafIndex(*child, 0), leafIndex(*child, static_cast<int>(child->leaves.size()) - 1));
    }
}

// The id holds the group's address with the lowest bit set, and the branch is found by its row.
// The branch's own address would not do, as the rows in leaves move when the vector changes.
QModelIndex SidebarTreeModel::leafIndex(const Node& group, int row) const {
    return createIndex(row, 0, reinterpret_cast<quintptr>(&group) | leafTag);
}

// For a branch inside a group this gives the group's node, so check isLeaf before taking the
// node's data for the row's own.
const SidebarTreeModel::Node* SidebarTreeModel::nodeOf(const QModelIndex& index) {
    return reinterpret_cast<const Node*>(index.internalId() & ~leafTag);
}

bool SidebarTreeModel::isLeaf(const QModelIndex& index) { return (index.internalId() & leafTag) != 0; }

// Gives null for an invalid index, one of another model, or a branch row past the end of its
// group. The pointer holds only until the next change of the rows.
const SidebarRow* SidebarTreeModel::row(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    const Node* node = nodeOf(index);
    if (!isLeaf(index)) return &node->data;
    if (index.row() >= static_cast<int>(node->leaves.size())) return nullptr;
    return &node->leaves[static_cast<std::size_t>(index.row())];
}

QModelIndex SidebarTreeModel::sectionIndex(SidebarSection s) const { return indexOf(section(s)); }

QModelIndexList SidebarTreeModel::loadingIndexes() const {
    QModelIndexList result;
    // Spares the walk through all remote branches and tags while no operation is running.
    if (viewModel_.session().context().refOperations().operations().empty()) return result;
    for (SidebarSection s : {SidebarSection::remote, SidebarSection::tags}) {
        const Node& top = section(s);
        if (!isAttached(top)) continue;
        const auto deleting = [this](const SidebarRow& row) {
            // The kind is checked first because ref is set on branches and tags only; on a group
            // it is null.
            return (row.kind == Kind::branch || row.kind == Kind::tag) && viewModel_.isDeletingRemoteRef(*row.ref);
        };
        for (const auto& child : top.children) {
            if (deleting(child->data)) result.append(indexOf(*child));
            for (std::size_t i = 0; i < child->leaves.size(); ++i) {
                if (deleting(child->leaves[i])) result.append(leafIndex(*child, static_cast<int>(i)));
            }
        }
    }
    return result;
}

QModelIndex SidebarTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(shown_.size())) return {};
        return createIndex(row, 0, shown_[static_cast<std::size_t>(row)]);
    }
    if (isLeaf(parent)) return {};
    const Node* node = nodeOf(parent);
    // A group keeps its rows in leaves and a section in children, so the kind decides which list
    // is asked, here and in rowCount.
    if (node->data.kind == Kind::branchGroup) {
        if (row >= static_cast<int>(node->leaves.size())) return {};
        return leafIndex(*node, row);
    }
    if (row >= static_cast<int>(node->children.size())) return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex SidebarTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const Node* node = nodeOf(child);
    // A branch's id already names its group, so the group's index is the parent.
    if (isLeaf(child)) return indexOf(*node);
    if (!node->parent) return {};
    return indexOf(*node->parent);
}

int SidebarTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(shown_.size());
    if (parent.column() != 0 || isLeaf(parent)) return 0;
    const Node* node = nodeOf(parent);
    return static_cast<int>(node->data.kind == Kind::branchGroup ? node->leaves.size() : node->children.size());
}

int SidebarTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Asks for the real count, so an empty section shows as having nothing to open.
bool SidebarTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant SidebarTreeModel::data(const QModelIndex& index, int role) const {
    const SidebarRow* row = this->row(index);
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole: return visibleText(row->title);
    case rowKindRole: return static_cast<int>(row->kind);
    case sectionRole: return static_cast<int>(row->section);
    case isCurrentRole: {
        // Remote branches are never current, even when one carries the same name as the current
        // local branch.
        if (row->kind != Kind::branch || row->section != SidebarSection::local) return false;
        const auto& branches = viewModel_.branches();
        return branches && branches->current && *branches->current == row->ref->name;
    }
    case isLoadingRole:
        // Lets through remote branches and tags only, which also makes sure that ref is set where
        // it is dereferenced below.
        if (!(row->kind == Kind::branch && row->section == SidebarSection::remote) && row->kind != Kind::tag) {
            return false;
        }
        return viewModel_.isDeletingRemoteRef(*row->ref);
    case iconRole:
        switch (row->kind) {
        case Kind::section: return QString();
        case Kind::workspace: return QStringLiteral("folder.fill");
        case Kind::openCommand: return QStringLiteral("plus.rectangle");
        case Kind::cloneCommand: return QStringLiteral("icloud.and.arrow.down");
        case Kind::branchGroup: return QStringLiteral("folder");
        case Kind::branch:
            if (data(index, isCurrentRole).toBool()) return QStringLiteral("checkmark.circle.fill");
            return icon(row->section == SidebarSection::local ? SidebarBranchKind::local : SidebarBranchKind::remote);
        case Kind::stash: return QStringLiteral("tray.full.fill");
        case Kind::tag: return QStringLiteral("tag");
        }
        return QString();
    case shortcutRole:
        switch (row->kind) {
        case Kind::workspace: {
            const auto hint = row->workspace ? shortcutHint(*row->workspace) : std::nullopt;
            return hint ? QVariant(*hint) : QVariant();
        }
        case Kind::openCommand: return QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
        case Kind::cloneCommand:
            return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O).toString(QKeySequence::NativeText);
        default: return {};
        }
    case isSelectedRole: return row->kind == Kind::workspace && row->workspace && row->workspace->id() == selectedWorkspaceID_;
    case isNestedRole: return isLeaf(index);
    // A section's id is its defaults key and serves as it is. A group's id gets the kind in front,
    // as the same prefix can exist in both branch sections.
    case expansionIDRole:
        if (row->kind == Kind::branchGroup) {
            return expansionID(row->section == SidebarSection::local ? SidebarBranchKind::local
                                                                     : SidebarBranchKind::remote,
                               row->id);
        }
        if (row->kind == Kind::section) return row->id;
        return {};
    case Qt::ToolTipRole:
        if (row->kind == Kind::openCommand) return plainToolTip(Localized(QStringLiteral("sidebar.command.open.help")));
        if (row->kind == Kind::cloneCommand) return plainToolTip(Localized(QStringLiteral("sidebar.command.clone.help")));
        if (row->kind == Kind::workspace) return plainToolTip(row->workspace->path.toLocalFile());
        return {};
    default: return {};
    }
}

Qt::ItemFlags SidebarTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows are not selectable for Qt; the selected workspace is marked through isSelectedRole
    // instead.
    return Qt::ItemIsEnabled;
}

}  // namespace nemora
