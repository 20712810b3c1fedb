#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace nemora {

// What the working-tree model needs of the commit composer it owns: emptying
// the composition, the prefill after a stash conflict, and the two moments of
// a commit it follows. GUI thread.
class CommitComposing : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~CommitComposing() override = default;

    virtual void clearComposition() = 0;
    virtual void prepopulateForStashConflictIfNeeded(bool isStashConflict,
                                                     const std::optional<QString>& stashMessage) = 0;

signals:
    // Just before a commit runs, and when one did not succeed.
    void commitStarted();
    void commitFailed();
};

}  // namespace nemora
