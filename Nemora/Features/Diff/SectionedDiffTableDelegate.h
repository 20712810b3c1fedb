#pragma once

#include <QStyledItemDelegate>

namespace nemora {

// Paints the cells of a diff table from its SectionedDiffTableModel: the
// row's colour, the line numbers, the coloured prefix, the divider and the
// text runs with their highlights. Header rows get the window colour (their
// content is a widget laid over them); the padding row stays empty.
class SectionedDiffTableDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SectionedDiffTableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Space between a cell's edge and its text.
    static constexpr int textInset = 4;
};

}  // namespace nemora
