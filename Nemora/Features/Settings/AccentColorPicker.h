#pragma once

#include "Features/Settings/AccentColorPreset.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace nemora {

// The accent colour as one of six preset swatches: a name label (the
// hovered preset's, else the selected one's), the default swatch, a divider
// and the other five. A stored colour that matches no preset marks none.
class AccentColorPicker : public QWidget {
    Q_OBJECT

public:
    explicit AccentColorPicker(QWidget* parent = nullptr);

    void setHex(const QString& hex);
    const QString& hex() const { return hex_; }
    std::optional<AccentColorPreset> selectedPreset() const;
    std::optional<AccentColorPreset> hoveredPreset() const { return hovered_; }
    void setHoveredPreset(std::optional<AccentColorPreset> preset);
    QAbstractButton* swatch(AccentColorPreset preset) const;

signals:
    // A swatch was pressed.
    void hexPicked(const QString& hex);

private:
    void refresh();

    QString hex_;
    std::optional<AccentColorPreset> hovered_;
    QLabel* label_;
    QList<QAbstractButton*> swatches_;
};

}  // namespace nemora
