#include "Features/WorkingTree/FileListDelegate.h"

#include "DesignSystem/Components/FileRowPainter.h"
#include "Features/WorkingTree/FileListModel.h"

#include <QApplication>
#include <QPainter>

namespace nemora {

FileListDelegate::FileListDelegate(const FileListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const GitFile* file = model_.file(index.row());
    if (!file) return;
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    QPalette palette = option.palette;
    if (option.state & QStyle::State_Selected) {
        palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        palette.setColor(QPalette::WindowText, option.palette.color(QPalette::HighlightedText));
    }
    painter->save();
    FileRowPainter::paint(*painter, option.rect.adjusted(10, 0, -10, 0), *file, palette);
    painter->restore();
}

// A row is as wide as its list: a long path is elided within it (the whole
// path is the tooltip), never a reason to scroll the list sideways.
QSize FileListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {0, rowHeight}; }

}  // namespace nemora
