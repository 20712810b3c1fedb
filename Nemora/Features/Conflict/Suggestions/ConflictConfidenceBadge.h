#pragma once

#include <QWidget>

namespace nemora {

// The model's confidence in a suggestion as a percent in a capsule: orange
// below one half, the secondary colour from one half up.
class ConflictConfidenceBadge : public QWidget {
    Q_OBJECT

public:
    explicit ConflictConfidenceBadge(double confidence, QWidget* parent = nullptr);

    // Rounded to the nearest whole percent, halves away from zero.
    static int percent(double confidence);
    static bool isLow(double confidence) { return confidence < 0.5; }

    QString text() const;
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    double confidence_;
};

}  // namespace nemora
