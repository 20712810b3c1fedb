#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;
class QContextMenuEvent;

namespace nemora {

// Which row an item view's menu is for. A right click reaches the viewport
// at the pointer; the menu key's event reaches the focused view itself and
// its position is no row's (Qt places it by the current row in the
// viewport's coordinates but maps it from the view's), so it means the
// current row, and the menu opens over that row.
class ItemViewContextMenu : public QObject {
    Q_OBJECT

public:
    struct Target {
        QModelIndex index;     // invalid: no row there
        QPoint viewportPoint;  // where in the viewport the menu points
        QPoint globalPoint;    // where the menu opens
        bool byKeyboard = false;
    };
    using Handler = std::function<void(const Target&)>;

    static Target target(QAbstractItemView& view, const QContextMenuEvent& event);

    // Answers the view's menu events, the mouse's and the menu key's, with `handler`.
    static void install(QAbstractItemView& view, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ItemViewContextMenu(QAbstractItemView& view, Handler handler);

    QAbstractItemView& view_;
    Handler handler_;
};

}  // namespace nemora
