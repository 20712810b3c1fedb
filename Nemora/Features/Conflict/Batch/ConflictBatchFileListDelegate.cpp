/*
 * Draws the rows of the batch list by hand and answers clicks and tooltips on them. layout() is
 * the single source of geometry: paint() draws into its rectangles, while editorEvent() and
 * helpEvent() compute them again from the same rect, font and status, so the areas that react
 * match what is drawn without anything being stored per row. Texts and states are read from the
 * model at each call, and a click on a button leaves as buttonClicked with its row and action.
 */
#include "Features/Conflict/Batch/ConflictBatchFileListDelegate.h"

#include "Core/Utilities/Clock.h"
#include "Core/Utilities/Localized.h"
#include "Core/Utilities/StringExtensions.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/DesignKit.h"
#include "Features/Conflict/Batch/ConflictBatchFileListModel.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <chrono>

namespace nemora {

namespace {

using Tint = ConflictBatchRowStatus::Tint;

// Added on both sides of a button's title, so a title 40 wide makes a button 60 wide.
constexpr int buttonHorizontalPadding = 10;
constexpr int buttonSpacing = 6;

// The secondary tint leaves the switch for the placeholder colour below. With no default label,
// compilers can warn when a new tint is not handled.
QColor colorOf(Tint tint, const QPalette& palette) {
    switch (tint) {
    case Tint::green: return DesignKit::Color::green(palette);
    case Tint::orange: return DesignKit::Color::orange(palette);
    case Tint::red: return DesignKit::Color::red(palette);
    case Tint::secondary: break;
    }
    return palette.color(QPalette::PlaceholderText);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

QFont pathFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

// Null for an invalid index or one from another model, a proxy included; callers check before they
// use it.
const ConflictBatchFileListModel* rowsOf(const QModelIndex& index) {
    return qobject_cast<const ConflictBatchFileListModel*>(index.model());
}

}  // namespace

ConflictBatchFileListDelegate::ConflictBatchFileListDelegate(Clock& clock, QObject* parent)
    : QStyledItemDelegate(parent), clock_(clock) {}

// Places the parts from both edges inwards, and the path gets what is left. With a rect of 400 by
// 36 at the origin, no buttons and a status text 100 wide, the icon spans x 10 to 25, the status
// is 102 wide from x 288, and the path starts at 34 and is 246 wide, which leaves 8 before the
// status.
ConflictBatchFileListDelegate::Layout ConflictBatchFileListDelegate::layout(const QRect& rect, const QFont& font,
                                                                             const ConflictBatchRowStatus& status) {
    Layout result;
    result.card = rect;
    const QRect content = rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFontMetrics metrics(font);
    result.icon = QRect(content.left(), content.center().y() - iconSide / 2 + 1, iconSide, iconSide);

    // The status part sits at the trailing edge: text, then the buttons.
    int right = content.right() + 1;
    // Runs backwards because the last button touches the trailing edge. Inserting at the front
    // restores the order of status.buttons, which paint() relies on when it pairs both lists by
    // index.
    for (auto it = status.buttons.rbegin(); it != status.buttons.rend(); ++it) {
        const int width = metrics.horizontalAdvance(Localized(it->titleKey)) + 2 * buttonHorizontalPadding;
        const int height = metrics.height() + 4;
        const QRect button(right - width, content.center().y() - height / 2 + 1, width, height);
        result.buttons.insert(result.buttons.begin(), {button, it->action});
        right = button.left() - buttonSpacing;
    }
    // The loop left a button gap of 6 before the leftmost button; this widens it to the 8 used
    // between parts. With that button at x 300, `right` goes from 294 to 292.
    if (!status.buttons.empty()) right += buttonSpacing - spacing;
    const int pathLeft = result.icon.right() + 1 + spacing;
    // A long failure message gives way to the path, never the other way round
    // completely: it keeps at most half of the row.
    const int maximumStatus = std::max(0, (right - pathLeft) / 2);
    // A little slack so a text that fits is never cut by rounding.
    const int statusWidth = std::min(metrics.horizontalAdvance(status.statusText) + 2, maximumStatus);
    result.status = QRect(right - statusWidth, content.top(), statusWidth, content.height());
    // In a very narrow row the space left can be negative, so the width stops at 0.
    result.path = QRect(pathLeft, content.top(), std::max(0, result.status.left() - spacing - pathLeft),
                        content.height());
    return result;
}

QSize ConflictBatchFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The 4 matches the button height in layout(). A font 16 high, in both faces, gives 20 for the
    // content and 36 with the padding. All rows get the same height for a given font, with or
    // without buttons.
    const int text = std::max(QFontMetrics(option.font).height() + 4, QFontMetrics(pathFont(option.font)).height());
    return {0, std::max(text, iconSide) + 2 * verticalPadding};
}

void ConflictBatchFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const auto* rows = rowsOf(index);
    if (!rows) return;
    const auto status = rows->status(index.row());
    const auto parts = splitPath(visibleText(QString::fromStdString(rows->file(index.row()).file.path())));
    const QPalette& palette = option.palette;
    const auto geometry = layout(option.rect, option.font, status);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(palette.color(QPalette::WindowText), 0.08));
    painter->drawRoundedRect(QRectF(geometry.card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    if (status.spinner) {
        // A spinner painted in the row; the view repaints while the batch runs.
        const double seconds = std::chrono::duration<double>(clock_.now().time_since_epoch()).count();
        const int startAngle = -static_cast<int>(seconds * 900.0) % 360;
        const QRectF ring = QRectF(geometry.icon).adjusted(2, 2, -2, -2);
        // Clears the card's brush, which would otherwise fill the ring.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(withAlpha(palette.color(QPalette::WindowText), 0.15), 2));
        painter->drawEllipse(ring);
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, so the moving part covers 72 degrees, a
        // fifth of the ring.
        painter->drawArc(ring, startAngle * 16, 72 * 16);
    } else {
        SystemSymbol::paint(*painter, geometry.icon, status.iconName, colorOf(status.iconTint, palette));
    }

    const QFont mono = pathFont(option.font);
    const QFontMetrics monoMetrics(mono);
    painter->setFont(mono);
    // The file name gets its room first and the folder only the rest: in a path 246 wide, a name
    // of 100 leaves 146 for the folder.
    const QString name = monoMetrics.elidedText(parts.name, Qt::ElideMiddle, geometry.path.width());
    const int nameWidth = monoMetrics.horizontalAdvance(name);
    const QString dir =
        monoMetrics.elidedText(parts.dir, Qt::ElideMiddle, std::max(0, geometry.path.width() - nameWidth));
    const int dirWidth = dir.isEmpty() ? 0 : monoMetrics.horizontalAdvance(dir);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    painter->drawText(geometry.path, Qt::AlignLeft | Qt::AlignVCenter, dir);
    painter->setPen(palette.color(QPalette::Text));
    // Starts where the drawn folder ends, so the two read as one path in two colours.
    painter->drawText(geometry.path.adjusted(dirWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);

    painter->setFont(option.font);
    painter->setPen(colorOf(status.statusTint, palette));
    const QFontMetrics metrics(option.font);
    painter->drawText(geometry.status, Qt::AlignRight | Qt::AlignVCenter,
                      metrics.elidedText(status.statusText, Qt::ElideRight, geometry.status.width()));

    // Sizes agree because layout() made one rectangle for each button of this same status.
    for (std::size_t i = 0; i < geometry.buttons.size(); ++i) {
        const QRect rect = geometry.buttons[i].first;
        const auto& button = status.buttons[i];
        const QColor color = colorOf(button.tint, palette);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(color, 0.15));
        painter->drawRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, Localized(button.titleKey));
    }
    // Undoes the pen, brush, font and render hint, which would otherwise carry over to the next
    // row.
    painter->restore();
}

bool ConflictBatchFileListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* rows = rowsOf(index);
    // Presses and moves keep the base class's handling; a button acts when the mouse is released
    // over it.
    if (!rows || event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // False leaves the event unhandled, here as for a release beside the buttons.
    if (mouse->button() != Qt::LeftButton) return false;
    const auto geometry = layout(option.rect, option.font, rows->status(index.row()));
    for (const auto& [rect, action] : geometry.buttons) {
        if (rect.contains(mouse->position().toPoint())) {
            emit buttonClicked(index.row(), action);
            return true;
        }
    }
    return false;
}

bool ConflictBatchFileListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                              const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* rows = rowsOf(index);
    if (!rows || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto status = rows->status(index.row());
    const auto geometry = layout(option.rect, option.font, status);
    // The failure's own text over its cut line; the path anywhere else.
    const bool overStatus = !status.statusToolTip.isEmpty() && geometry.status.contains(event->pos());
    // A failure text keeps its line breaks, while a path goes through LineBreaks::show, since a
    // file name can itself contain one.
    const QString tip = overStatus ? status.statusToolTip : QString::fromStdString(rows->file(index.row()).file.path());
    // Given the row's rect, Qt hides the tip once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), plainToolTip(tip, overStatus ? LineBreaks::keep : LineBreaks::show),
                       view->viewport(), option.rect);
    return true;
}

}  // namespace nemora
