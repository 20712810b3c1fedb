/*
 * A clickable row that paints itself: background, folder symbol, name on the left and path on the
 * right. The name is measured first and the path gets what remains, so `pathRect` feeds both the
 * eliding in `shownPath` and the final drawing. Fonts come from the shared helpers, so that
 * measuring and painting agree.
 */
#include "Features/Welcome/RecentWorkspaceRow.h"

#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

namespace {

constexpr int horizontalPadding = 12;
constexpr int rowVerticalPadding = 8;
constexpr int spacing = 10;
constexpr int rowSymbolSide = 16;

QFont nameFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::Medium);
    return font;
}

QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

}  // namespace

RecentWorkspaceRow::RecentWorkspaceRow(Workspace workspace, QWidget* parent)
    : QAbstractButton(parent), workspace_(std::move(workspace)) {
    setObjectName(QStringLiteral("recentWorkspace"));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which `paintEvent` needs for its
    // hover fill.
    setAttribute(Qt::WA_Hover);
    // A button reads `&` in its text as a mnemonic marker. The painted name comes from
    // `workspace_`, not from this text.
    setText(textWithoutMnemonics(workspace_.name));
    setToolTip(plainToolTip(pathText()));
    setAccessibleName(workspace_.name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString RecentWorkspaceRow::pathText() const {
    const QString path = workspace_.path.isLocalFile() ? workspace_.path.toLocalFile() : workspace_.path.path();
    // Drops one trailing slash, so `/work/app/` becomes `/work/app`. The length check keeps the
    // root `/` from turning into an empty string.
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

QSize RecentWorkspaceRow::sizeHint() const {
    // The taller of name and symbol sets the height: an 18 px font gives 18 + 2 * 8 = 34.
    const int height = std::max(QFontMetrics(nameFont(font())).height(), rowSymbolSide) + 2 * rowVerticalPadding;
    return {320, height};
}

QRect RecentWorkspaceRow::pathRect() const {
    const int nameWidth = QFontMetrics(nameFont(font())).horizontalAdvance(visibleText(workspace_.name));
    // For a 100 px name the path starts at 12 + 16 + 10 + 100 + 10 = 148, and in a 480 px row it
    // gets 480 - 12 - 148 = 320 px. A name too long for the row would make the width negative,
    // hence the clamp to zero.
    const int left = horizontalPadding + rowSymbolSide + spacing + nameWidth + spacing;
    return QRect(left, 0, std::max(0, width() - horizontalPadding - left), height());
}

QString RecentWorkspaceRow::shownPath() const {
    return QFontMetrics(captionFont(font())).elidedText(visibleText(pathText()), Qt::ElideMiddle, pathRect().width());
}

void RecentWorkspaceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(underMouse() ? 0.08 : 0.04);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, fill);
    SystemSymbol::paint(painter, QRect(horizontalPadding, (height() - rowSymbolSide) / 2, rowSymbolSide, rowSymbolSide),
                        QStringLiteral("folder.fill"), ViewEnvironment::appAccentColor(this));
    painter.setFont(nameFont(font()));
    painter.setPen(palette().color(QPalette::WindowText));
    const int nameLeft = horizontalPadding + rowSymbolSide + spacing;
    painter.drawText(QRect(nameLeft, 0, width() - nameLeft, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     visibleText(workspace_.name));
    QColor tertiary = palette().color(QPalette::WindowText);
    tertiary.setAlphaF(0.45);
    painter.setPen(tertiary);
    painter.setFont(captionFont(font()));
    painter.drawText(pathRect(), Qt::AlignRight | Qt::AlignVCenter, shownPath());
}

}  // namespace nemora
