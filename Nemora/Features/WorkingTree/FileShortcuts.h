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
    FileShortcuts(QWidget* view, FileOpening& opener);

    // Absolute paths of the selected files, in list order.
    std::function<QStringList()> urls;
    // Called with the number of files handed on.
    std::function<void(std::int64_t)> onOpenInEditor;
    std::function<void(std::int64_t)> onRevealInFinder;

    void setReady(bool isReady);
    bool isReady() const;

    void openInEditor();
    void revealInFinder();

    QShortcut* openShortcut() const { return open_; }
    QShortcut* revealShortcut() const { return reveal_; }

private:
    FileOpening& opener_;
    QShortcut* open_;
    QShortcut* reveal_;
};

}  // namespace nemora
