#pragma once

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace nemora::testing {

// Counts the paint events the widgets of one window receive while it lives:
// those of `part` (with its children) apart from all the others, which are
// listed by object name (class name when unnamed), one entry per paint.
class WindowPaintCounter : public QObject {
public:
    WindowPaintCounter(QWidget& window, QWidget& part) : window_(window), part_(part) {
        qApp->installEventFilter(this);
    }
    ~WindowPaintCounter() override { qApp->removeEventFilter(this); }

    void reset() {
        partPaints = 0;
        otherPaints.clear();
    }

    int partPaints = 0;
    QStringList otherPaints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == &part_ || part_.isAncestorOf(widget)) {
            ++partPaints;
        } else if (widget == &window_ || window_.isAncestorOf(widget)) {
            otherPaints << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->objectName());
        }
        return false;
    }

private:
    QWidget& window_;
    QWidget& part_;
};

}  // namespace nemora::testing
