#pragma once

#include <QWidget>

class QLabel;

namespace nemora {

// One feature of the first-run welcome: an accent-tinted symbol beside a
// one-line title and a subtitle that wraps within the card's 420 px.
class FirstRunFeatureCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumCardWidth = 420;
    static constexpr int iconSide = 40;

    FirstRunFeatureCard(const QString& symbol, const QString& titleKey, const QString& subtitleKey,
                        QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QLabel* titleLabel() const { return title_; }

private:
    QString symbol_;
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace nemora
