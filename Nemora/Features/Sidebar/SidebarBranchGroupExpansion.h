#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace nemora {

// Which prefix groups of the sidebar the user opened, by expansion id. Lives
// as long as its sidebar and is never stored: a new sidebar starts closed.
class SidebarBranchGroupExpansion : public QObject {
    Q_OBJECT

public:
    explicit SidebarBranchGroupExpansion(QObject* parent = nullptr) : QObject(parent) {}

    // Notifies only when the set differs.
    void setExpandedGroupIDs(QSet<QString> ids);

    bool isExpanded(const QString& id) const { return expanded_.contains(id); }
    void setExpanded(const QString& id, bool expanded);

    // Notifies even when nothing was open.
    void collapseAll();

signals:
    void expandedGroupIDsChanged();

private:
    QSet<QString> expanded_;
};

}  // namespace nemora
