#pragma once

#include <QStyledItemDelegate>
#include <QTextOption>

namespace nemora {

// Paints one cell of a line table: the row's background (RowBackgroundRole,
// resolved against the view's palette at paint time) and the text in the line
// font with tabs every eight characters. It draws no selection or focus frame:
// line tables show their state through row colours.
class LineTableDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit LineTableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTextOption textOption_;
};

}  // namespace nemora
