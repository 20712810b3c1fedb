/*
 * Shows a row of round colour buttons with the name of the current colour beside them. Two values
 * drive it: the hex string set from outside, from which the selected preset is worked out, and the
 * preset under the pointer, which the swatches report. A change to either runs refresh(). A click
 * only emits hexPicked(); the mark moves once the owner passes the new value to setHex().
 */
#include "Features/Settings/AccentColorPicker.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/PlainLabel.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace nemora {

namespace {

constexpr int swatchSize = 24;
constexpr int markInset = 6;

// Draws its preset's colour and asks the picker at paint time whether it is selected, so it holds
// no selection state that could go stale. The picker is also its parent, so the plain pointer
// stays valid for the swatch's life.
class Swatch : public QAbstractButton {
public:
    Swatch(AccentColorPreset preset, AccentColorPicker* picker) : QAbstractButton(picker), preset_(preset), picker_(picker) {
        setObjectName(QStringLiteral("accentSwatch-") + rawValue(preset));
        setFixedSize(swatchSize, swatchSize);
        setCursor(Qt::PointingHandCursor);
        setToolTip(plainToolTip(Localized(title(preset))));
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(preset_));
        painter.drawEllipse(rect());
        if (picker_->selectedPreset() == preset_) {
            painter.setBrush(Qt::white);
            // An inset of 6 on each side of 24 leaves a white dot 12 pixels wide.
            painter.drawEllipse(rect().adjusted(markInset, markInset, -markInset, -markInset));
        }
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        picker_->setHoveredPreset(preset_);
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        // Clears the hover only if it is still this swatch's own, so a neighbour that has already
        // taken it keeps it.
        if (picker_->hoveredPreset() == preset_) picker_->setHoveredPreset(std::nullopt);
    }

private:
    AccentColorPreset preset_;
    AccentColorPicker* picker_;
};

}  // namespace

AccentColorPicker::AccentColorPicker(QWidget* parent) : QWidget(parent), label_(new PlainLabel(this)) {
    setObjectName(QStringLiteral("accentColorPicker"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    label_->setObjectName(QStringLiteral("accentColorName"));
    layout->addWidget(label_);
    layout->addStretch(1);
    const QList<AccentColorPreset>& presets = allAccentColorPresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        auto* swatch = new Swatch(presets[i], this);
        const AccentColorPreset preset = presets[i];
        connect(swatch, &QAbstractButton::clicked, this, [this, preset] { emit hexPicked(nemora::hex(preset)); });
        // Appended in the order of the preset list, which lets swatch() use a preset's index
        // there.
        swatches_.append(swatch);
        layout->addWidget(swatch);
        // Sets the first preset apart from the others.
        if (i == 0) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::VLine);
            divider->setFixedHeight(swatchSize);
            layout->addWidget(divider);
        }
    }
    refresh();
}

void AccentColorPicker::setHex(const QString& hex) {
    if (hex_ == hex) return;
    hex_ = hex;
    refresh();
}

// Worked out from the hex on each call; with no matching preset no swatch is marked.
std::optional<AccentColorPreset> AccentColorPicker::selectedPreset() const { return matchingAccentColorPreset(hex_); }

void AccentColorPicker::setHoveredPreset(std::optional<AccentColorPreset> preset) {
    if (hovered_ == preset) return;
    hovered_ = preset;
    refresh();
}

QAbstractButton* AccentColorPicker::swatch(AccentColorPreset preset) const {
    const qsizetype index = allAccentColorPresets().indexOf(preset);
    // indexOf() gives -1 for a preset that is not listed, which becomes null.
    return index >= 0 ? swatches_.value(index) : nullptr;
}

void AccentColorPicker::refresh() {
    // Hovering changes only the name shown; the dot stays on the selected preset.
    const std::optional<AccentColorPreset> shown = hovered_ ? hovered_ : selectedPreset();
    label_->setText(shown ? Localized(title(*shown)) : QString());
    // Every swatch is repainted, as the one losing the dot is not tracked.
    for (QAbstractButton* swatch : swatches_) swatch->update();
}

}  // namespace nemora
