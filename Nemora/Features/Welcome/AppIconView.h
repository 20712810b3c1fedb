#pragma once

#include <QWidget>

namespace nemora {

// The application's icon at a fixed size; until the application has one, a
// rounded tile in the accent colour with the name's initial.
class AppIconView : public QWidget {
    Q_OBJECT

public:
    explicit AppIconView(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nemora
