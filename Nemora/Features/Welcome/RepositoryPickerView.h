#pragma once

#include "Core/Domain/Workspace.h"
#include "Features/Clone/CloneView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace nemora {

class CloneDialog;
class RecentWorkspaceRow;
class WelcomeCard;

// The start screen while no repository is open: the application's icon,
// name and tagline, the open and clone cards, and up to five recent
// workspaces. Every action is the host's; the clone card opens the clone
// form under it.
class RepositoryPickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumRecentRows = 5;
    static constexpr int recentListWidth = 480;

    RepositoryPickerView(std::function<void()> onOpen, CloneView::OnClone onClone, QList<Workspace> recentWorkspaces,
                         std::function<void(const Workspace&)> onSelectWorkspace, QWidget* parent = nullptr);

    // Shows another recent list (newest first).
    void setRecentWorkspaces(QList<Workspace> workspaces);

    QWidget* recentList() const { return recent_; }
    QList<RecentWorkspaceRow*> recentRows() const { return rows_; }
    // The open clone form, null when none is.
    CloneDialog* cloneForm() const;
    void presentClone();

private:
    QVBoxLayout* buildHero();
    QHBoxLayout* buildActions();
    void buildRecentList(QVBoxLayout* layout);

    std::function<void()> onOpen_;
    CloneView::OnClone onClone_;
    std::function<void(const Workspace&)> onSelectWorkspace_;
    WelcomeCard* open_;
    WelcomeCard* clone_;
    QWidget* recentGap_;
    QWidget* recent_;
    QVBoxLayout* rowsLayout_;
    QList<RecentWorkspaceRow*> rows_;
    QPointer<CloneDialog> cloneForm_;
};

}  // namespace nemora
