#pragma once

#include <QColor>
#include <QToolButton>

namespace nemora {

// The round button line tables move over the row under the mouse. It acts
// on mouse press, without the usual press-and-release tracking, so the row
// beneath cannot steal the click by re-laying out between the two.
class HoverActionButton : public QToolButton {
    Q_OBJECT

public:
    explicit HoverActionButton(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    // A symbol drawn in white in place of the text; empty for none.
    void setSymbolName(const QString& symbol);

signals:
    // On mouse press, not on release.
    void directlyClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_;
    QString symbol_;
};

}  // namespace nemora
