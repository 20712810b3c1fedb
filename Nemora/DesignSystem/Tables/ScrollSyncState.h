#pragma once

#include <QObject>

#include <optional>

namespace nemora {

// The jump request the panes of one conflict editor share: which hunk to show
// and a version that grows with every request. jumpVersionChanged is the
// notice of a jump; receivers read both values when it arrives.
class ScrollSyncState : public QObject {
    Q_OBJECT

public:
    explicit ScrollSyncState(QObject* parent = nullptr);

    int jumpVersion() const { return jumpVersion_; }
    std::optional<int> jumpToHunkID() const { return jumpToHunkID_; }

    // Every request is announced, also a repeated one for the same hunk.
    void requestJump(int hunkID);

signals:
    void jumpToHunkIDChanged();
    void jumpVersionChanged();

private:
    int jumpVersion_ = 0;
    std::optional<int> jumpToHunkID_;
};

}  // namespace nemora
