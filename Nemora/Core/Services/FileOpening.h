#pragma once

#include <QStringList>

namespace nemora {

// Opens files in the user's editor and shows them in the file manager.
// Every "Open" and "Reveal" of the window goes through one of these, so
// the editor setting and the file-manager fallback live in one place.
class FileOpening {
public:
    virtual ~FileOpening() = default;

    // Absolute paths, as pathText gives them (Core/Utilities/PathText.h), so
    // that a name that is not UTF-8 keeps its bytes. The configured external editor gets each path as its
    // only argument (never through a shell); without one, the desktop's
    // default handler opens it.
    virtual void open(const QStringList& paths) = 0;

    // Shows all paths in one file-manager request; falls back to opening
    // the parent folder of each.
    virtual void reveal(const QStringList& paths) = 0;
};

}  // namespace nemora
