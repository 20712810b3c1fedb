#pragma once

#include "Features/Sidebar/SidebarRow.h"
#include "Features/Sidebar/SidebarSection.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace nemora {

class SidebarViewModel;

// The sidebar as a tree: the shown sections at the top, their rows below and
// the branches of a prefix group under it. Every change of a list reaches the
// views as removes and inserts of the rows concerned (and data changes of
// rows kept), so expansion, scroll position and hover stay where they were.
// A section disappears while a search is active and finds nothing in it.
class SidebarTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        rowKindRole = Qt::UserRole + 1,
        sectionRole,
        // The symbol name of the row's icon.
        iconRole,
        isCurrentRole,
        // A deletion of the ref on the remote is running.
        isLoadingRole,
        // "Ctrl+3" beside a workspace, the command's keys beside a command.
        shortcutRole,
        isSelectedRole,
        // A branch inside a prefix group.
        isNestedRole,
        // The key the group's open state is remembered under.
        expansionIDRole,
    };

    explicit SidebarTreeModel(SidebarViewModel& viewModel, QObject* parent = nullptr);
    ~SidebarTreeModel() override;

    // The search changes which sections show (and hides the commands while
    // the raw query is not empty).
    void setSearchState(bool isSearchActive, bool showsCommands);
    bool isSearchActive() const { return isSearchActive_; }
    void setSelectedWorkspaceID(const QString& id);

    const SidebarRow* row(const QModelIndex& index) const;
    QModelIndex sectionIndex(SidebarSection section) const;
    // The rows that show progress now.
    QModelIndexList loadingIndexes() const;
    // The hint of the workspace's place among all of them, sorted by name:
    // Ctrl+1 to Ctrl+8 for the first eight, Ctrl+9 for the last of more.
    std::optional<QString> shortcutHint(const Workspace& workspace) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    // The two kinds of row lists one change is worked into.
    struct ChildRows;
    struct LeafRows;
    struct RowTree {
        SidebarRow row;
        std::vector<SidebarRow> children;
    };

    Node& section(SidebarSection section) const;
    bool isAttached(const Node& section) const;
    QModelIndex indexOf(const Node& node) const;
    // A branch inside a prefix group has no node of its own: it lives in its
    // group's list and its index points at the group, tagged.
    QModelIndex leafIndex(const Node& group, int row) const;
    static const Node* nodeOf(const QModelIndex& index);
    static bool isLeaf(const QModelIndex& index);
    template <typename Rows>
    void syncRows(Rows& rows, bool notify, const QModelIndex& parentIndex);
    void syncChildren(Node& parent, std::vector<RowTree> next);
    void syncLeaves(Node& group, std::vector<SidebarRow> next);
    void updateVisibility();
    void rebuildWorkspaces();
    void rebuildBranches(SidebarSection section);
    void rebuildStashes();
    void rebuildTags();
    void rebuildHints();
    void refreshSection(SidebarSection section);
    bool hasMatches(SidebarSection section) const;

    SidebarViewModel& viewModel_;
    std::array<std::unique_ptr<Node>, 5> sections_;
    std::vector<Node*> shown_;
    bool isSearchActive_ = false;
    bool showsCommands_ = true;
    QString selectedWorkspaceID_;
    QHash<QString, int> workspacePlaces_;
    int workspaceCount_ = 0;
};

}  // namespace nemora
