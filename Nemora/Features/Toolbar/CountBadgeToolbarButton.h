#pragma once

#include "DesignSystem/Components/ToolbarButton.h"

#include <cstdint>
#include <optional>

namespace nemora {

// A toolbar button with a count painted in a capsule over its top right
// corner, as the pull and push buttons show how far the branch is behind or
// ahead. No count paints no badge (never a zero that means "unknown").
class CountBadgeToolbarButton : public ToolbarButton {
    Q_OBJECT

public:
    using ToolbarButton::ToolbarButton;

    void setBadge(std::optional<std::int64_t> count);
    const std::optional<std::int64_t>& badge() const { return badge_; }
    // The count as the badge shows it, in the user's locale; empty without one.
    QString badgeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::int64_t> badge_;
};

}  // namespace nemora
