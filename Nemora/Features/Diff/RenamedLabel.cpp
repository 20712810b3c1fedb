/*
 * Paints a renamed file's change icon and a one-line label, and asks for no room when the change
 * is not a rename. text decides both whether there is a label and what it says; sizeHint and
 * paintEvent each call it afresh, so setFile has no cached text to renew.
 */
#include "Features/Diff/RenamedLabel.h"

#include "Core/Domain/GitChangeTypePresentation.h"
#include "Core/Utilities/StringExtensions.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/Components/SystemSymbol.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace nemora {

namespace {

constexpr int horizontalPadding = 8;
constexpr int labelVerticalPadding = 2;
constexpr int iconSide = 16;
constexpr int iconGap = 6;

// Scales the fixed-width font from the widget's own, so 10 points become 9.5; a base sized in
// pixels leaves the system size. sizeHint and paintEvent must share this font, or the measured
// width would not fit the drawn text.
QFont labelFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0) font.setPointSizeF(base.pointSizeF() * 0.95);
    return font;
}

}  // namespace

RenamedLabel::RenamedLabel(GitFile file, QWidget* parent) : QWidget(parent), file_(std::move(file)) {
    // The height stays at the hint while the width may shrink below it, in which case paintEvent
    // elides the text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RenamedLabel::setFile(const GitFile& file) {
    if (file == file_) return;
    file_ = file;
    updateGeometry();
    update();
}

std::optional<QString> RenamedLabel::text(const GitFile& file) {
    const auto change = file.changeType();
    if (change.kind() != kelvane::GitChangeType::Case::renamed) return std::nullopt;
    // Only the new path is cut to its file name; the old one keeps its directories.
    const QString name = splitPath(visibleText(QString::fromStdString(file.path()))).name;
    return visibleText(QString::fromStdString(change.renamedFrom())) + QStringLiteral(" \u2192 ") + name;
}

QSize RenamedLabel::sizeHint() const {
    const auto label = text(file_);
    if (!label) return {0, 0};
    const QFontMetrics metrics(labelFont(font()));
    // Mirrors the layout in paintEvent: 8 + 16 + 6 + 8 = 38 pixels beside the text.
    return {horizontalPadding * 2 + iconSide + iconGap + metrics.horizontalAdvance(*label),
            labelVerticalPadding * 2 + std::max(iconSide, metrics.height())};
}

void RenamedLabel::paintEvent(QPaintEvent*) {
    const auto label = text(file_);
    if (!label) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto change = file_.changeType();
    const QRect inner = rect().adjusted(horizontalPadding, labelVerticalPadding, -horizontalPadding, -labelVerticalPadding);
    SystemSymbol::paint(painter, QRect(inner.left(), inner.center().y() - iconSide / 2, iconSide, iconSide),
                        changeTypeIconName(change), ColorResource::forPalette(changeTypeIconColor(change), palette()));
    const QFont font = labelFont(this->font());
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect textRect = inner.adjusted(iconSide + iconGap, 0, 0, 0);
    // Eliding in the middle keeps the start of the old path and the end of the new name readable.
    const QString shown = QFontMetrics(font).elidedText(*label, Qt::ElideMiddle, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace nemora
