#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/ClockedTransition.h"
#include "DesignSystem/Components/RefChipPainter.h"

#include <QWidget>

#include <optional>

namespace nemora {

class AccentSpinner;

// One ref chip standing alone (forms, popovers, toolbar). Without a ref it
// draws nothing and takes no space. A change of sync, style or loading
// cross-fades and resizes the chip on the bouncy spring.
class RefView : public QWidget {
    Q_OBJECT

public:
    explicit RefView(QWidget* parent = nullptr, Clock& clock = Clock::steady());

    void setRef(const std::optional<kelvane::GitRef>& ref);
    void setSynced(bool isSynced);
    void setStyle(RefChipPainter::Style style);
    void setLoading(bool loading);

    // The chip as painted now; absent without a ref.
    std::optional<RefChipPainter::Chip> chip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isAnimating() const { return transition_.isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void changed();
    QSize targetSize() const;
    void animateFrom(const std::optional<RefChipPainter::Chip>& before, const QSize& size);

    std::optional<kelvane::GitRef> ref_;
    bool isSynced_ = false;
    RefChipPainter::Style style_ = RefChipPainter::Style::regular;
    bool isLoading_ = false;
    RefChipPainter::BackgroundStyle backgroundStyle_ = RefChipPainter::BackgroundStyle::glass;
    AccentSpinner* spinner_;
    // The chip as it was before the change being shown.
    std::optional<RefChipPainter::Chip> from_;
    QSize fromSize_;
    ClockedTransition transition_;
};

}  // namespace nemora
