#pragma once

#include <QList>
#include <QPointer>
#include <QTableView>

#include <utility>

namespace nemora {

class HoverTableCoordinating;
class LineTableDelegate;

// A line table: fixed-height rows painted by one delegate, no grid and no
// headers unless a table shows its column titles,
// pixel scrolling. It tells its coordinator where the mouse is over the
// content, and widgets placed over the rows take clicks before them.
class HoverTableView : public QTableView {
    Q_OBJECT

public:
    // Diff panes use 16, conflict panes 20.
    explicit HoverTableView(int rowHeight, QWidget* parent = nullptr);
    ~HoverTableView() override;

    int rowHeight() const { return rowHeight_; }

    // Not owned. When the coordinator is a QObject, events after its
    // destruction are dropped; otherwise its owner clears it first.
    void setHoverCoordinator(HoverTableCoordinating* coordinator);
    HoverTableCoordinating* hoverCoordinator() const;

    // Puts `widget` over the rows: it moves with the content and receives
    // clicks before the row under it.
    void addOverlayWidget(QWidget* widget);

    // The row at a point in content coordinates, or -1.
    int rowAtContentPoint(QPointF contentPoint) const;

    // The first and last rows at least partly in view; (-1, -1) when none.
    std::pair<int, int> visibleRowRange() const;

    // Space above the rows, for a bar laid over the table's top edge.
    void setContentTopInset(int inset);

    // Tells the view that what the given columns show changed for the rows in
    // view, without touching any other row or column.
    void reloadVisibleRows(const QList<int>& columns);

protected:
    // Home and End go to the first and the last row, with or without Ctrl:
    // a line table's rows are its lines, as a list's are its items.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The table lays its viewport out anew here (taking the margins its
    // hidden headers would need); the inset is put back each time, below a
    // column header that is shown.
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF contentPoint(QPointF viewportPoint) const;
    void placeScrollBarBesideRows();
    HoverTableCoordinating* liveCoordinator() const;

    int rowHeight_;
    int contentTopInset_ = 0;
    LineTableDelegate* delegate_;
    HoverTableCoordinating* coordinator_ = nullptr;
    QPointer<QObject> coordinatorObject_;
    bool coordinatorIsObject_ = false;
};

}  // namespace nemora
