#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QPainter;

namespace nemora {

// A full-width clickable banner: icon and label, a chevron at the trailing
// edge, drawn in `foreground` over a background the caller paints (the
// commit list uses the warning tape).
class BannerButton : public QAbstractButton {
    Q_OBJECT

public:
    using BackgroundPainter = std::function<void(QPainter&, const QRect&)>;

    BannerButton(const QString& label, const QString& systemImage, const QColor& foreground,
                 BackgroundPainter background, QWidget* parent = nullptr);

    static constexpr int contentHeight = 16;
    static constexpr int padding = 8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString systemImage_;
    QColor foreground_;
    BackgroundPainter background_;
};

}  // namespace nemora
