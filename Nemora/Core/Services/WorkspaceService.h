#pragma once

#include "Core/Services/BookmarkProvider.h"
#include "Core/Services/WorkspaceServiceProtocol.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace nemora {

class UserDefaults;

// Remembers the repositories the user opened: the workspace list (in the
// order added), the recent list (newest first, at most 20) and the current
// workspace, persisted in the user defaults as JSON texts and a URL string.
// Each save merges the lists with what another running program stored since.
class WorkspaceService : public WorkspaceServiceProtocol {
    Q_OBJECT

public:
    static constexpr auto workspacesKey = "dev.vantrel.macOS.nemora.workspaces";
    static constexpr auto recentWorkspacesKey = "dev.vantrel.macOS.nemora.recentWorkspaces";
    static constexpr auto selectedRepositoryKey = "dev.vantrel.macOS.nemora.selectedRepository";
    static constexpr int recentLimit = 20;

    // Loads the lists and the selection and writes them back (a selection that
    // matches no workspace is dropped). A stored list that does not decode
    // completely is left as stored until the user changes that list; its
    // readable records are used meanwhile.
    explicit WorkspaceService(UserDefaults& defaults, std::shared_ptr<BookmarkProvider> bookmarks = nullptr,
                              QObject* parent = nullptr);

    const QList<Workspace>& workspaces() const override { return workspaces_; }
    // Direct writes notify only on a change and do not persist.
    void setWorkspaces(QList<Workspace> workspaces) override;
    const QList<Workspace>& recentWorkspaces() const override { return recentWorkspaces_; }
    void setRecentWorkspaces(QList<Workspace> workspaces) override;
    const std::optional<Workspace>& currentWorkspace() const override { return currentWorkspace_; }
    // Notifies on a change; persists everything on every write.
    void setCurrentWorkspace(std::optional<Workspace> workspace) override;

    // Remembers (or renews) the folder, puts it first among the recent ones
    // and makes it current. Throws BookmarkError before changing anything.
    void addOrSelectWorkspace(const QUrl& folder) override;
    // Resolves the bookmark (refreshing the workspace when the folder moved or
    // the bookmark is stale), makes it current and returns the folder to open.
    QUrl selectWorkspace(const Workspace& workspace) override;
    // Closing: drops it from the workspace list only.
    void removeWorkspace(const QString& id) override;
    // No longer a repository: drops it from both lists.
    void forgetWorkspace(const QString& id) override;

    // The folder URL form used for workspace paths: absolute, with a trailing "/".
    static QUrl folderURL(const QUrl& url);

private:
    void save();
    void addRecentWorkspace(const Workspace& workspace);
    void replaceWorkspace(const Workspace& old, const Workspace& replacement);
    Workspace refreshedWorkspace(const Workspace& workspace, const QUrl& resolvedURL, bool isStale);
    void persistAfterRemoving(const QString& id);
    void workspacesEdited();
    void recentWorkspacesEdited();

    UserDefaults& defaults_;
    std::shared_ptr<BookmarkProvider> bookmarks_;
    QList<Workspace> workspaces_;
    QList<Workspace> recentWorkspaces_;
    std::optional<Workspace> currentWorkspace_;
    // Set while a stored list that did not fully decode is kept as stored.
    bool keepStoredWorkspaces_ = false;
    bool keepStoredRecentWorkspaces_ = false;
    // The workspaces of each list as this program last read or wrote them, so
    // that a save tells its own changes from another program's.
    QSet<QString> writtenWorkspaceIDs_;
    QSet<QString> writtenRecentWorkspaceIDs_;
};

}  // namespace nemora
