#pragma once

#include "DesignSystem/Tables/LineTableDelegate.h"

#include <functional>

namespace nemora {

// Paints a conflict pane's cells over the row's tint: the hunk side's
// checkbox, the right-aligned line number, the green disc with a check mark
// of a chosen line, and the line text. A click on a shown checkbox is
// reported once, on release.
class ConflictPaneDelegate : public LineTableDelegate {
    Q_OBJECT

public:
    explicit ConflictPaneDelegate(QObject* parent = nullptr);

    static constexpr int markerDiameter = 16;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void checkboxClicked(int row);

private:
    void paintCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintNumber(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintMarker(QPainter* painter, const QStyleOptionViewItem& option) const;
};

}  // namespace nemora
