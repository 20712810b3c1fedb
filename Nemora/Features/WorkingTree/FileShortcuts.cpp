/*
 * Puts two key shortcuts on a view and passes the selected paths to a FileOpening. The owner
 * switches both with setReady(), and each key press asks the callback for the paths afresh; an
 * empty answer ends it before a signal or call goes out.
 */
#include "Features/WorkingTree/FileShortcuts.h"

#include "Core/Services/FileOpening.h"

#include <QShortcut>
#include <QWidget>

namespace nemora {

FileShortcuts::FileShortcuts(QWidget* view, FileOpening& opener, SelectedPaths selectedPaths)
    : QObject(view),
      opener_(opener),
      selectedPaths_(std::move(selectedPaths)),
      open_(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), view)),
      reveal_(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), view)) {
    open_->setObjectName(QStringLiteral("openInEditorShortcut"));
    reveal_->setObjectName(QStringLiteral("revealInFileManagerShortcut"));
    // Each list has its own pair; the one holding the focus answers.
    open_->setContext(Qt::WidgetWithChildrenShortcut);
    reveal_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(open_, &QShortcut::activated, this, &FileShortcuts::openInEditor);
    connect(reveal_, &QShortcut::activated, this, &FileShortcuts::revealInFinder);
    // A new QShortcut starts enabled, so both are turned off until the owner reports a selection.
    setReady(false);
}

void FileShortcuts::setReady(bool isReady) {
    open_->setEnabled(isReady);
    reveal_->setEnabled(isReady);
}

// setReady() switches both together, so one answers for the pair.
bool FileShortcuts::isReady() const { return open_->isEnabled(); }

void FileShortcuts::openInEditor() {
    const QStringList paths = selectedPaths_ ? selectedPaths_() : QStringList();
    if (paths.isEmpty()) return;
    // Just the first path is opened, however many are selected, hence the fixed 1.
    emit openedInEditor(1);
    opener_.open({paths.front()});
}

void FileShortcuts::revealInFinder() {
    const QStringList paths = selectedPaths_ ? selectedPaths_() : QStringList();
    if (paths.isEmpty()) return;
    emit revealedInFileManager(paths.size());
    opener_.reveal(paths);
}

}  // namespace nemora
