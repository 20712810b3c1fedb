#pragma once

#include "Core/Domain/Workspace.h"
#include "Features/Clone/CloneView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace nemora {

class CloneDialog;
class RecentWorkspaceRow;
class WelcomeCard;

// The start screen while no repository is open: the application's icon,
// name and tagline, the open and clone cards, and up to five recent
// workspaces. The open card and the recent rows are signalled to the host;
// the clone card opens the clone form under it, which clones through
// `onClone`.
class RepositoryPickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumRecentRows = 5;
    static constexpr int recentListWidth = 480;

    RepositoryPickerView(CloneView::OnClone onClone, QList<Workspace> recentWorkspaces, QWidget* parent = nullptr);

    // Shows another recent list (newest first).
    void setRecentWorkspaces(QList<Workspace> workspaces);

    // The open clone form, null when none is.
    CloneDialog* cloneForm() const;
    void presentClone();

signals:
    void openRequested();
    void workspaceSelected(const Workspace& workspace);

private:
    QVBoxLayout* buildHero();
    QHBoxLayout* buildActions();
    void buildRecentList(QVBoxLayout* layout);

    CloneView::OnClone onClone_;
    WelcomeCard* open_;
    WelcomeCard* clone_;
    QWidget* recentGap_;
    QWidget* recent_;
    QVBoxLayout* rowsLayout_;
    QList<RecentWorkspaceRow*> rows_;
    QPointer<CloneDialog> cloneForm_;
};

}  // namespace nemora
