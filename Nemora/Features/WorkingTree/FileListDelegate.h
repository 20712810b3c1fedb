#pragma once

#include <QStyledItemDelegate>

namespace nemora {

class FileListModel;

// Paints file list rows with the design system's file row; rows stay free
// of widgets.
class FileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 26;

    FileListDelegate(const FileListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const FileListModel& model_;
};

}  // namespace nemora
