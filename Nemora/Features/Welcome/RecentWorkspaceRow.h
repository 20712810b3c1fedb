#pragma once

#include "Core/Domain/Workspace.h"

#include <QAbstractButton>

namespace nemora {

// A recent workspace on the start screen: a folder symbol, the name, and
// the folder's path elided in the middle when it does not fit.
class RecentWorkspaceRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit RecentWorkspaceRow(Workspace workspace, QWidget* parent = nullptr);

    const Workspace& workspace() const { return workspace_; }
    // The folder as a path, not percent-encoded.
    QString pathText() const;
    // The path as drawn at the current width.
    QString shownPath() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect pathRect() const;

    Workspace workspace_;
};

}  // namespace nemora
