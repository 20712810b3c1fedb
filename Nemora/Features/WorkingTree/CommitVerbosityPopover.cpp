/*
 * Builds a small popup whose slider mirrors one setting held by AppSettings. Moving the slider
 * writes the setting, and a change of the setting made elsewhere moves the slider with its signals
 * blocked, so the two stay in step without answering each other. Releasing the handle sends the
 * stored level to analytics and hides the popup.
 */
#include "Features/WorkingTree/CommitVerbosityPopover.h"

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace nemora {

namespace {

QLabel* caption(const QString& key, bool secondary, QWidget* parent) {
    auto* label = new PlainLabel(Localized(key), parent);
    QFont font = label->font();
    // pointSizeF() is -1 for a font sized in pixels, and scaling that would give a negative size,
    // so such a font gets 10 points instead. A 13 point font becomes 11.05.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 10);
    label->setFont(font);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

CommitVerbosityPopover::CommitVerbosityPopover(AppSettings& settings, QWidget* parent)
    : QFrame(parent, Qt::Popup), settings_(settings), slider_(new QSlider(Qt::Horizontal, this)) {
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->addWidget(caption(QStringLiteral("workingTree.verbosityPopover.heading"), false, this));
    auto* row = new QHBoxLayout;
    row->addWidget(caption(QStringLiteral("workingTree.verbosityPopover.brief"), true, this));
    slider_->setObjectName(QStringLiteral("verbositySlider"));
    slider_->setRange(1, 3);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(1);
    slider_->setFocusPolicy(Qt::NoFocus);
    // Set before the signals are connected, so showing the stored level does not write it back.
    slider_->setValue(settings_.commitMessageVerbosity());
    row->addWidget(slider_, 1);
    row->addWidget(caption(QStringLiteral("workingTree.verbosityPopover.detailed"), true, this));
    column->addLayout(row);

    // Each step is stored as it happens; only letting go reports it.
    connect(slider_, &QSlider::valueChanged, this, [this](int level) { settings_.setCommitMessageVerbosity(level); });
    connect(slider_, &QSlider::sliderReleased, this, &CommitVerbosityPopover::finishEditing);
    connect(&settings_, &AppSettings::commitMessageVerbosityChanged, this, [this] {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(settings_.commitMessageVerbosity());
    });
}

void CommitVerbosityPopover::popUp(QWidget* anchor) {
    adjustSize();
    const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    // height() is right only after adjustSize(). With a width of 260, an anchor centred at x 500
    // puts the left edge at 370, and the popup ends 4 pixels above the anchor.
    move(top.x() - width / 2, top.y() - height() - 4);
    show();
}

void CommitVerbosityPopover::finishEditing() {
    ViewEnvironment::analyticsReporter(this).track(
        SettingsAnalyticsEvent::commitVerbosityChanged(settings_.commitMessageVerbosity()));
    hide();
}

}  // namespace nemora
