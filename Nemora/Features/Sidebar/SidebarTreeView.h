#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeView>

namespace nemora {

// The sidebar's list: one column, rows of one height, no selection, reached
// by Tab and walked with the arrow keys; it tracks
// the hovered row (repainting only the rows concerned) and where the last
// click landed.
class SidebarTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit SidebarTreeView(QWidget* parent = nullptr);

    const QPersistentModelIndex& hoveredIndex() const { return hovered_; }
    // In viewport coordinates.
    QPoint lastClickPosition() const { return lastClick_; }

    // Opening or closing many rows at once: the layout is redone once, on
    // the next paint, instead of per row.
    void deferLayout() { scheduleDelayedItemsLayout(); }

signals:
    void hoveredIndexChanged();
    // Return or Enter on the current row: what a click on it does.
    void rowActivatedByKey(const QModelIndex& index);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(const QModelIndex& index);

    QPersistentModelIndex hovered_;
    QPoint lastClick_;
};

}  // namespace nemora
