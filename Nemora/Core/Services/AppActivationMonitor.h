#pragma once

#include <QObject>

namespace nemora {

// Whether the application is the active one, for views that pause work (such
// as animations) in the background. One per process, created on first use;
// it assumes the application is active until the first state change arrives.
class AppActivationMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)

public:
    static AppActivationMonitor& shared();

    bool isActive() const { return isActive_; }

signals:
    void isActiveChanged();

private:
    AppActivationMonitor();
    void setActive(bool active);

    bool isActive_ = true;
};

}  // namespace nemora
