/*
 * Builds a sidebar view model for tests from one scripted repository session and a workspace list
 * held by a service whose defaults file lies in a temporary folder. A test fills in refs and
 * workspaces through the helpers and then asks for the model. The refs hang on commit c1, the one
 * commit the constructor puts in the history.
 */
#pragma once

// A sidebar over the scripted engine: the commit list's world for the
// repository, a workspace service on a scratch defaults file for the
// workspaces.

#include "Features/CommitList/CommitListWorld.h"

#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Features/Sidebar/SidebarViewModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace nemora::testing {

inline Workspace workspaceNamed(const QString& name, int n = 0) {
    return Workspace{name, QUrl::fromLocalFile(QStringLiteral("/repos/%1-%2/").arg(name).arg(n)), {}};
}

struct SidebarWorld {
    // The order of these members matters: the folder gives the path, the defaults take it, and the
    // service takes the defaults.
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.json"))};
    WorkspaceService workspaces{defaults};
    CommitListWorld repo;

    SidebarWorld() { repo.history({"c1"}); }

    std::unique_ptr<SidebarViewModel> makeModel() {
        return std::make_unique<SidebarViewModel>(repo.session, WorkspaceListSource::of(workspaces));
    }

    // The index goes into the path, so a repeated name still gets its own folder: {"a", "a"} gives
    // /repos/a-0/ and /repos/a-1/.
    void setWorkspaces(const QStringList& names) {
        QList<Workspace> list;
        int n = 0;
        for (const QString& name : names) list.append(workspaceNamed(name, n++));
        workspaces.setWorkspaces(list);
    }
    void refs(const std::vector<std::string>& names, kelvane::RefType type) {
        for (const auto& name : names) repo.ref("c1", name, type);
    }
};

}  // namespace nemora::testing
