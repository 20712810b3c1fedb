/*
 * Paints the application's window icon in a fixed square, or draws a substitute tile when no icon
 * is set.
 */
#include "Features/Welcome/AppIconView.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace nemora {

AppIconView::AppIconView(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    // Decoration only.
    setAccessibleName(QString());
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Looked up on each paint, so an icon set later appears at the next repaint.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, rect());
        return;
    }
    // The tile's measures follow from the widget's side. At 96 px the inset is 96 / 12 = 8 on each
    // edge, leaving an 80 px tile with a corner radius of 17.6 and a 44 px letter.
    const QRectF area = QRectF(rect()).adjusted(width() / 12.0, height() / 12.0, -width() / 12.0, -height() / 12.0);
    QPainterPath shape;
    shape.addRoundedRect(area, area.width() * 0.22, area.width() * 0.22);
    const QColor accent = ViewEnvironment::appAccentColor(this);
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, accent.lighter(115));
    fill.setColorAt(1, accent.darker(115));
    painter.fillPath(shape, fill);
    QFont font = this->font();
    font.setPixelSize(int(area.height() * 0.55));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Takes the first character of the localized name, so the letter can differ by language.
    painter.drawText(area, Qt::AlignCenter, Localized(QStringLiteral("welcome.repoPicker.appName")).left(1));
}

}  // namespace nemora
