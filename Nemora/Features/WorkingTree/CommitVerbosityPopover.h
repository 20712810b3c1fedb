#pragma once

#include <QFrame>

class QSlider;

namespace nemora {

class AppSettings;

// The popup under the composer's verbosity button: a three-step slider from
// brief to detailed. Every step is stored at once; letting go of the slider
// reports the stored level and closes the popup.
class CommitVerbosityPopover : public QFrame {
    Q_OBJECT

public:
    static constexpr int width = 260;

    explicit CommitVerbosityPopover(AppSettings& settings, QWidget* parent = nullptr);

    // Opens above `anchor`, its arrow edge at the bottom.
    void popUp(QWidget* anchor);

private:
    void finishEditing();

    AppSettings& settings_;
    QSlider* slider_;
};

}  // namespace nemora
