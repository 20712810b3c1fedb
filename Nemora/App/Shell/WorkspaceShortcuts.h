#pragma once

#include "Core/Domain/Workspace.h"

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace nemora {

class HiddenShortcut;

// Switches workspaces from the keyboard while `view` is on screen: Ctrl+1
// to Ctrl+8 choose the first eight workspaces of the list, and with nine or
// more, Ctrl+9 chooses the last one (not the ninth).
class WorkspaceShortcuts : public QObject {
    Q_OBJECT

public:
    WorkspaceShortcuts(QWidget* view, std::function<void(const Workspace&)> onSelect);

    void setWorkspaces(const QList<Workspace>& workspaces);

private:
    void add(int digit, const Workspace& workspace);

    QWidget* view_;
    std::function<void(const Workspace&)> onSelect_;
    QList<HiddenShortcut*> shortcuts_;
};

}  // namespace nemora
