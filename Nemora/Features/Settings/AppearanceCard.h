#pragma once

#include "Core/Services/Settings/AppearanceSetting.h"

#include <QAbstractButton>

namespace nemora {

// A theme choice: a miniature window in that theme (light and dark halves
// for system) over the option's title; the selected card has an accent
// border and a check mark.
class AppearanceCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int previewWidth = 96;
    static constexpr int previewHeight = 64;

    explicit AppearanceCard(AppearanceSetting option, QWidget* parent = nullptr);

    AppearanceSetting option() const { return option_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintMockup(class QPainter& painter, const QRectF& rect, bool dark) const;

    AppearanceSetting option_;
    bool selected_ = false;
};

}  // namespace nemora
