/*
 * Paints a row cell by cell, choosing the painter by column, and turns mouse events on a checkbox
 * cell into checkboxClicked(). What to draw comes from the model's roles, so the delegate keeps no
 * state about rows. Colours are resolved against the palette at each paint. The signal carries
 * just the row number; the delegate changes nothing in the model.
 */
#include "Features/Conflict/View/ConflictPaneDelegate.h"

#include "DesignSystem/Tables/LineTableMetrics.h"
#include "DesignSystem/Tables/LineTableRole.h"
#include "DesignSystem/Tables/RowBackground.h"
#include "DesignSystem/Tables/TableSelectionStyle.h"
#include "Features/Conflict/View/ConflictPalette.h"
#include "Features/Conflict/View/ConflictPaneModel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace nemora {

ConflictPaneDelegate::ConflictPaneDelegate(QObject* parent) : LineTableDelegate(parent) {}

void ConflictPaneDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    switch (index.column()) {
    case ConflictPaneModel::textColumn: LineTableDelegate::paint(painter, option, index); return;
    case ConflictPaneModel::checkboxColumn: paintCheckbox(painter, option, index); return;
    case ConflictPaneModel::numberColumn: paintNumber(painter, option, index); return;
    case ConflictPaneModel::markerColumn:
        // The row's tint is filled by each column for itself, marker or not, so that it runs
        // across the row without gaps. An invalid variant means the row has no tint.
        if (const QVariant background = index.data(RowBackgroundRole); background.isValid()) {
            painter->fillRect(option.rect, background.value<RowBackground>().resolved(option.palette));
        }
        if (index.data(ConflictPaneModel::MarkerShownRole).toBool()) paintMarker(painter, option);
        return;
    default: return;
    }
}

void ConflictPaneDelegate::paintCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    if (const QVariant background = index.data(RowBackgroundRole); background.isValid()) {
        painter->fillRect(option.rect, background.value<RowBackground>().resolved(option.palette));
    }
    // Checked after the fill: a row without a checkbox still needs its background.
    if (!index.data(ConflictPaneModel::HasCheckboxRole).toBool()) return;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.initFrom(widget);
    // The accent may change while the editor is open; it is read at every paint.
    box.palette.setColor(QPalette::Highlight, TableSelectionStyle::accentColor());
    // initFrom() copied the state of the whole table, such as focus or hover. It is overwritten
    // here so that the box shows only enabled and on or off.
    box.state = QStyle::State_Enabled;
    box.state |= index.data(ConflictPaneModel::CheckboxOnRole).toBool() ? QStyle::State_On : QStyle::State_Off;
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, widget);
    // The style's indicator size is cut to the cell before centring: an indicator of 18 by 18 in a
    // cell of 16 by 20 becomes 16 by 18.
    box.rect = QRect(0, 0, std::min(width, option.rect.width()), std::min(height, option.rect.height()));
    box.rect.moveCenter(option.rect.center());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

void ConflictPaneDelegate::paintNumber(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    if (const QVariant background = index.data(RowBackgroundRole); background.isValid()) {
        painter->fillRect(option.rect, background.value<RowBackground>().resolved(option.palette));
    }
    // The painter is shared with the cells painted after this one, so the font and pen are put
    // back at the end.
    painter->save();
    painter->setFont(LineTableMetrics::font());
    QColor secondary = option.palette.color(QPalette::Text);
    secondary.setAlphaF(0.5f);
    painter->setPen(secondary);
    // Ends the number 4 pixels before the cell's right edge, to keep it off the marker column.
    painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void ConflictPaneDelegate::paintMarker(QPainter* painter, const QStyleOptionViewItem& option) const {
    QRectF disc(0, 0, markerDiameter, markerDiameter);
    // The centre is taken in floating point because QRect::center() rounds down: a cell of 24 by
    // 20 at the origin has its centre at (12, 10), not (11, 9). The disc of 16 then leaves 4
    // pixels at each side and 2 above and below.
    disc.moveCenter(QRectF(option.rect).center());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Resolved at paint time so that a change of appearance recolours it.
    painter->setBrush(ConflictPalette::addAction().resolved(option.palette));
    painter->drawEllipse(disc);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(disc, Qt::AlignCenter, QString(QChar(0x2713)));
    painter->restore();
}

// Handles left-button events on cells that show a checkbox; other cells go to the base class. The
// whole cell is the target, not just the drawn box. Returning true marks an event as handled, and
// false leaves other buttons, other event types and positions outside the cell to the view.
bool ConflictPaneDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    if (index.column() != ConflictPaneModel::checkboxColumn || !index.data(ConflictPaneModel::HasCheckboxRole).toBool()) {
        return LineTableDelegate::editorEvent(event, model, option, index);
    }
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    // The press and a double click are taken too, so only the release acts.
    if (type == QEvent::MouseButtonRelease) emit checkboxClicked(index.row());
    return true;
}

}  // namespace nemora
