#pragma once

#include <QWidget>

namespace nemora {

class AvatarLoader;

// One author picture standing alone (the commit header). Shows the
// placeholder until the loader has the picture.
class AvatarImage : public QWidget {
    Q_OBJECT

public:
    AvatarImage(const QString& email, int size, AvatarLoader& loader, QWidget* parent = nullptr);

    void setEmail(const QString& email);
    QString email() const { return email_; }
    bool hasImage() const;

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString email_;
    int size_;
    AvatarLoader& loader_;
};

}  // namespace nemora
