/*
 * Draws the sidebar's rows straight onto the view's painter. paint reads a row's roles from its
 * index and either hands a section header to paintSection or lays out one line from both ends: the
 * icon from the left, the close button or shortcut from the right, and the title in the space left
 * between them. Hover, workspace loading and the spinner's angle come from the delegate's own
 * fields; the setters only store them, so the rows concerned need a repaint after a change.
 */
#include "Features/Sidebar/SidebarItemDelegate.h"

#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/SidebarItemStyle.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Features/Sidebar/SidebarRow.h"
#include "Features/Sidebar/SidebarTreeModel.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

using Kind = SidebarRow::Kind;

namespace {

constexpr int horizontalPadding = 8;
constexpr int rowIconSide = 16;
constexpr int iconColumn = 20;
constexpr int rowSpacing = 6;

// A base font sized in pixels reports a point size of -1; the system's fixed font then keeps its
// own size.
QFont monospaced(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : font.pointSizeF());
    return font;
}

// Takes the text colour of the active group, so the hint stays the same when the window loses
// focus.
QColor secondary(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.55f);
    return color;
}

}  // namespace

// Expects the full row rect, not the inset one paint draws in; the extra 4 stands for that inset.
// A row at 0, 0 of 200 by 28 has its right edge at 199, so the button starts at x = 199 - 8 - 16 -
// 4 = 171 and y = 13 - 8 = 5.
QRect SidebarItemDelegate::closeButtonRect(const QRect& rowRect) {
    return QRect(rowRect.right() - horizontalPadding - rowIconSide - 4, rowRect.center().y() - rowIconSide / 2, rowIconSide,
                 rowIconSide);
}

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), rowHeight);
}

void SidebarItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto kind = static_cast<Kind>(index.data(SidebarTreeModel::rowKindRole).toInt());
    painter->save();
    if (kind == Kind::section) {
        paintSection(*painter, option, index);
        painter->restore();
        return;
    }
    const QObject* view = option.widget;
    const QColor accent = ViewEnvironment::appAccentColor(view);
    const QPalette& palette = option.palette;
    const bool hovered = hovered_.isValid() && QModelIndex(hovered_) == index;
    const bool selected = index.data(SidebarTreeModel::isSelectedRole).toBool();
    const bool current = index.data(SidebarTreeModel::isCurrentRole).toBool();
    const bool loading = index.data(SidebarTreeModel::isLoadingRole).toBool();
    const bool nested = index.data(SidebarTreeModel::isNestedRole).toBool();
    const bool isWorkspace = kind == Kind::workspace;

    // The opacity holds for all that is drawn after it, text and icon included, until the restore
    // at the end.
    if (isWorkspace && workspaceLoading_ && !selected) painter->setOpacity(0.5);

    QRect row = option.rect.adjusted(4, 1, -4, -1);
    SidebarItemStyle style;
    style.isSelected = isWorkspace && selected;
    if (style.isSelected) {
        QColor fill = accent;
        fill.setAlphaF(0.3f);
        style.selectedBackground = QBrush(fill);
        style.selectedForeground = palette.brush(QPalette::Active, QPalette::WindowText);
    }
    // The row the keyboard is on shows as hovered. An inert row shows no hover.
    const bool keyboardRow = option.state.testFlag(QStyle::State_HasFocus);
    const bool showsHover = (hovered || keyboardRow) && !(isWorkspace && workspaceLoading_);
    style.paintBackground(*painter, row, showsHover, accent, palette);

    int x = row.left() + horizontalPadding + (nested ? nestedIndent : 0);
    // The icon sits in the middle of its 20 wide column, 2 free on each side. The + 1 makes up for
    // the rounded centre: a row from 1 to 26 has its centre at 13, so the icon spans 6 to 21 with
    // 5 free above and below.
    const QRect iconRect(x + (iconColumn - rowIconSide) / 2, row.center().y() - rowIconSide / 2 + 1, rowIconSide, rowIconSide);
    const bool isRef = kind == Kind::branch || kind == Kind::stash || kind == Kind::tag;
    const QColor text = current ? accent : style.foreground(palette).color();
    if (loading) {
        paintSpinner(*painter, iconRect, accent, palette);
    } else {
        // Refs draw their icon in the text colour, so only the current branch's icon takes the
        // accent; other kinds always use it.
        const QColor iconColor = isRef ? text : accent;
        SystemSymbol::paint(*painter, iconRect, index.data(SidebarTreeModel::iconRole).toString(), iconColor);
    }
    x += iconColumn + rowSpacing;

    int right = row.right() - horizontalPadding;
    const QString trailing = index.data(SidebarTreeModel::shortcutRole).toString();
    // The close button takes the place of the shortcut while the pointer is on the row. Keyboard
    // focus alone doesn't bring it up, as only hovered is asked here.
    if (isWorkspace && hovered && !workspaceLoading_) {
        const QRect close = closeButtonRect(option.rect);
        SystemSymbol::paint(*painter, close.adjusted(2, 2, -2, -2), QStringLiteral("xmark"), secondary(palette));
        right = close.left() - rowSpacing;
    } else if (!trailing.isEmpty()) {
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.9);
        painter->setFont(small);
        painter->setPen(secondary(palette));
        const int width = QFontMetrics(small).horizontalAdvance(trailing);
        painter->drawText(QRect(right - width, row.top(), width, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                          trailing);
        right -= width + rowSpacing;
    }

    const QFont font = (isRef || kind == Kind::branchGroup) ? monospaced(option.font) : option.font;
    painter->setFont(font);
    painter->setPen(text);
    // In a narrow sidebar the trailing part can reach past x; the width then stops at 0 instead of
    // going negative.
    const QRect textRect(x, row.top(), std::max(0, right - x), row.height());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                    textRect.width()));
    painter->restore();
}

// Relies on paint's save and restore: font, pen and render hint are changed here and not put back.
void SidebarItemDelegate::paintSection(QPainter& painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const QRect row = option.rect.adjusted(4, 0, -4, 0);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        SidebarItemStyle().paintBackground(painter, row.adjusted(0, 1, 0, -1), true,
                                           ViewEnvironment::appAccentColor(option.widget), option.palette);
    }
    QFont font = option.font;
    font.setBold(true);
    font.setPointSizeF(option.font.pointSizeF() * 0.9);
    painter.setFont(font);
    painter.setPen(secondary(option.palette));
    // The 16 keeps the title off the chevron: the text ends 24 before the row's right edge, and
    // the chevron covers 16 to 8 before it. Moving the top down by 4 shifts the text's middle by
    // 2, which the chevron's centre follows with its + 2.
    const QRect textRect(row.left() + horizontalPadding, row.top() + 4, row.width() - 2 * horizontalPadding - 16,
                         row.height() - 4);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());

    // The disclosure chevron, pointing down while open.
    const bool open = option.state.testFlag(QStyle::State_Open);
    const QPointF centre(row.right() - horizontalPadding - 4, row.center().y() + 2);
    QPainterPath chevron;
    if (open) {
        chevron.moveTo(centre + QPointF(-4, -2));
        chevron.lineTo(centre + QPointF(0, 2));
        chevron.lineTo(centre + QPointF(4, -2));
    } else {
        chevron.moveTo(centre + QPointF(-2, -4));
        chevron.lineTo(centre + QPointF(2, 0));
        chevron.lineTo(centre + QPointF(-2, 4));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(secondary(option.palette), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
}

void SidebarItemDelegate::paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color,
                                       const QPalette& palette) const {
    // The design system's spinner, drawn in place so no widget sits in a row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = AccentSpinner::lineWidth(rect.width());
    // A pen paints half its width on each side of the outline, so the circle shrinks by that half
    // to stay inside rect.
    const QRectF circle = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QColor track = palette.color(QPalette::Active, QPalette::WindowText);
    track.setAlphaF(0.26f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, width));
    painter.drawEllipse(circle);
    QPen arc(color, width);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree. Rotation 0
    // therefore starts the arc at the top and rotation 90 at three o'clock, and the negative span
    // draws it clockwise.
    const qreal start = 90.0 - spinnerRotation_;
    painter.drawArc(circle, qRound(start * 16), qRound(-AccentSpinner::arcFraction * 360.0 * 16));
    painter.restore();
}

}  // namespace nemora
