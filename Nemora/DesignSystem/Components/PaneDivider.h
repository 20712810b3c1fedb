#pragma once

#include <QWidget>

namespace nemora {

// The one-pixel line between two side-by-side panes, drawn in the
// foreground role's colour. It starts `topInset` below its top, so it runs
// beside the panes' rows and not through a bar floating over them.
class PaneDivider : public QWidget {
    Q_OBJECT

public:
    explicit PaneDivider(QWidget* parent = nullptr);

    void setTopInset(int inset);
    int topInset() const { return topInset_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int topInset_ = 0;
};

}  // namespace nemora
