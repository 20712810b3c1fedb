#pragma once

// What a widget draws as text, read from its paint: every text item its
// painters hand the paint engine, with where it went. A string with a line
// break or a bidirectional control is laid out as several items (lines, or
// runs in another order), so a row drawn as one line shows as items on one
// baseline, in the order of the string.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace nemora::testing {

struct PaintedItem {
    QString text;
    QPointF position;  // of the baseline's start, in the widget
};

class TextRecordingEngine final : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& position, const QTextItem& item) override {
        items.push_back({item.text(), transform_.map(position)});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedItem> items;

private:
    QTransform transform_;
};

class TextRecordingDevice final : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<PaintedItem>& items() const { return engine_.items; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize size_;
    mutable TextRecordingEngine engine_;
};

// The text items `widget` paints inside `area` (all of it when null), in
// paint order, positions in the widget's coordinates.
inline std::vector<PaintedItem> paintedItems(QWidget* widget, QRect area = {}) {
    if (area.isNull()) area = widget->rect();
    TextRecordingDevice device(widget->size());
    // The region's corner lands at the offset: keep it where it is.
    widget->render(&device, area.topLeft(), QRegion(area), QWidget::DrawChildren);
    return device.items();
}

// The items of one horizontal band (a row), joined in paint order, and
// whether they lie on one line: cells and chips of a row sit a few pixels
// apart, a second line of text a line's height below. The engine gets words
// without the spaces between them, so the text is compared without spaces.
struct PaintedLine {
    QString text;
    bool oneBaseline = true;
};

inline PaintedLine paintedLine(QWidget* widget, QRect band) {
    PaintedLine line;
    std::optional<qreal> highest;
    std::optional<qreal> lowest;
    for (const PaintedItem& item : paintedItems(widget, band)) {
        if (!band.contains(item.position.toPoint())) continue;
        line.text += QString(item.text).remove(QLatin1Char(' '));
        highest = std::min(highest.value_or(item.position.y()), item.position.y());
        lowest = std::max(lowest.value_or(item.position.y()), item.position.y());
    }
    line.oneBaseline = !highest || *lowest - *highest < widget->fontMetrics().height() / 2.0;
    return line;
}

inline QString withoutSpaces(QString text) {
    return text.remove(QLatin1Char(' '));
}

// Whether `text` carries a character that breaks a line or reorders text.
inline bool hasRawControls(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029 || u == 0x061C || u == 0x200E ||
            u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) {
            return true;
        }
    }
    return false;
}

}  // namespace nemora::testing
