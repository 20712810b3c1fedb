#pragma once

#include <QAbstractButton>

namespace nemora {

// A large action card of the start screen: an accent symbol, a title and a
// caption on a rounded fill that deepens while hovered.
class WelcomeCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int cardWidth = 160;
    static constexpr int cardHeight = 120;

    WelcomeCard(const QString& symbol, const QString& titleKey, const QString& subtitleKey, QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    const QString& subtitle() const { return subtitle_; }
    QSize sizeHint() const override { return {cardWidth, cardHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    QString subtitle_;
    bool hovered_ = false;
};

}  // namespace nemora
