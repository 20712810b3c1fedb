#pragma once

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

class QShortcut;
class QWidget;

namespace nemora {

class FileOpening;

// Ctrl+E opens the first selected file in the editor and Ctrl+R shows every
// selected file in the file manager, while focus is in `view`. Both are off
// without a selection; the paths are read again when a key fires.
class FileShortcuts : public QObject {
    Q_OBJECT

public:
    using SelectedPaths = std::function<QStringList()>;

    // `selectedPaths` gives the absolute paths of the selected files, in list order.
    FileShortcuts(QWidget* view, FileOpening& opener, SelectedPaths selectedPaths);

    void setReady(bool isReady);
    bool isReady() const;

    void openInEditor();
    void revealInFinder();

signals:
    // The number of files handed on.
    void openedInEditor(std::int64_t count);
    void revealedInFileManager(std::int64_t count);

private:
    FileOpening& opener_;
    SelectedPaths selectedPaths_;
    QShortcut* open_;
    QShortcut* reveal_;
};

}  // namespace nemora
