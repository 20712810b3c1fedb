#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace nemora {

// Emits firstPainted() once, on the event-loop turn after the first paint of
// `window` or any widget inside it: whichever widget covers the window later
// still counts. Start-up measurements and the launch test wait for it.
class FirstPaintNotifier : public QObject {
    Q_OBJECT

public:
    explicit FirstPaintNotifier(QWidget* window, QObject* parent = nullptr);

signals:
    void firstPainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool seen_ = false;
};

}  // namespace nemora
