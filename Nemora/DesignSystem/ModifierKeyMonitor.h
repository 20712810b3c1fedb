#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace nemora {

// Keeps a flag of a view up to date with whether every modifier of `keys`
// is held, while the view is shown. Only changes count: a combination
// already held when the view appears is seen at the next modifier change.
// While `isSuspended` answers true (an alert is up) the flag is left alone.
class ModifierKeyMonitor : public QObject {
    Q_OBJECT

public:
    ModifierKeyMonitor(QWidget* view, Qt::KeyboardModifiers keys, std::function<void(bool)> setPressed,
                       std::function<bool()> isSuspended = {});

    bool isWatching() const { return watching_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setWatching(bool watching);

    QWidget* view_;
    Qt::KeyboardModifiers keys_;
    std::function<void(bool)> setPressed_;
    std::function<bool()> isSuspended_;
    bool watching_ = false;
};

}  // namespace nemora
