#pragma once

#include "Features/Conflict/Loading/ConflictSideOrigin.h"

#include <QWidget>

class QCheckBox;
class QHBoxLayout;

namespace nemora {

// The glass bar over a side pane: a checkbox that chooses or clears every
// line of that side in every hunk, and where the side's text comes from.
class ConflictSideToggleBar : public QWidget {
    Q_OBJECT

public:
    explicit ConflictSideToggleBar(QWidget* parent = nullptr);

    void setOrigin(const ConflictSideOrigin& origin);
    const ConflictSideOrigin& origin() const { return origin_; }
    // Shows the side's state without reporting a toggle.
    void setSelected(bool selected);
    bool isSelected() const;

signals:
    // The user checked (true) or cleared (false) the box.
    void toggled(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConflictSideOrigin origin_;
    QCheckBox* checkbox_;
    QWidget* originLabels_;
    QHBoxLayout* originLayout_;
};

}  // namespace nemora
