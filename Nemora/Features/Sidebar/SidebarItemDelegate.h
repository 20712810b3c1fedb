#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace nemora {

// Paints every row of the sidebar: section headers, workspace and command
// rows with their trailing hint or close button, prefix groups and ref rows
// with their icon, current mark or spinner.
class SidebarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int nestedIndent = 20;

    explicit SidebarItemDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setHoveredIndex(const QPersistentModelIndex& index) { hovered_ = index; }
    // While a workspace opens its rows are dimmed, all but the selected one.
    void setWorkspaceLoading(bool loading) { workspaceLoading_ = loading; }
    void setSpinnerRotation(qreal degrees) { spinnerRotation_ = degrees; }

    // Where a hovered workspace row shows its close button.
    static QRect closeButtonRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintSection(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color, const QPalette& palette) const;

    QPersistentModelIndex hovered_;
    bool workspaceLoading_ = false;
    qreal spinnerRotation_ = 0;
};

}  // namespace nemora
