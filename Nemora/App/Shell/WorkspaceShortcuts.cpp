/*
 * Each new list replaces the view's whole set of hidden shortcuts, and pressing one hands its
 * workspace to the selection callback.
 */
#include "App/Shell/WorkspaceShortcuts.h"

#include "DesignSystem/HiddenShortcut.h"

#include <QWidget>

namespace nemora {

namespace {

constexpr int directDigits = 8;

}  // namespace

WorkspaceShortcuts::WorkspaceShortcuts(QWidget* view, std::function<void(const Workspace&)> onSelect)
    : QObject(view), view_(view), onSelect_(std::move(onSelect)) {}

void WorkspaceShortcuts::setWorkspaces(const QList<Workspace>& workspaces) {
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    for (int index = 0; index < workspaces.size() && index < directDigits; ++index) add(index + 1, workspaces[index]);
    // With 12 workspaces, digits 1 to 8 take indexes 0 to 7 and 9 takes index 11; with exactly 8,
    // Ctrl+9 is not made.
    if (workspaces.size() > directDigits) add(9, workspaces.last());
}

void WorkspaceShortcuts::add(int digit, const Workspace& workspace) {
    const KeyboardShortcut shortcut{static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::ControlModifier};
    // The workspace is captured by value, so the shortcut does not depend on the caller's list.
    auto* hidden = new HiddenShortcut(shortcut, view_, [this, workspace] { onSelect_(workspace); });
    // Named after its workspace's identity, so it can be found by it.
    hidden->setObjectName(workspace.id());
    shortcuts_.append(hidden);
}

}  // namespace nemora
