#pragma once

#include "Features/Conflict/Batch/ConflictBatchRowStatus.h"

#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>
#include <vector>

namespace nemora {

class Clock;

// Paints a batch file row (state icon or spinner, path, status text and the
// state's buttons on a rounded card) and finds the button under a click, so
// a list of thousands of files needs no widget per row. Rows come from a
// ConflictBatchFileListModel.
class ConflictBatchFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int verticalPadding = 8;
    static constexpr int horizontalPadding = 10;
    static constexpr int spacing = 8;
    static constexpr int iconSide = 16;

    struct Layout {
        QRect card;
        QRect icon;
        QRect path;
        QRect status;
        std::vector<std::pair<QRect, ConflictBatchRowStatus::Action>> buttons;
    };

    explicit ConflictBatchFileListDelegate(Clock& clock, QObject* parent = nullptr);

    static Layout layout(const QRect& rect, const QFont& font, const ConflictBatchRowStatus& status);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void buttonClicked(int row, ConflictBatchRowStatus::Action action);

private:
    Clock& clock_;
};

}  // namespace nemora
