#include "Core/Services/AppActivationMonitor.h"

#include "Core/Utilities/Observable.h"

#include <QGuiApplication>

namespace nemora {

AppActivationMonitor& AppActivationMonitor::shared() {
    // Parented to the application so it goes with it, on the GUI thread.
    static AppActivationMonitor* instance = new AppActivationMonitor();
    return *instance;
}

AppActivationMonitor::AppActivationMonitor() : QObject(QGuiApplication::instance()) {
    if (auto* application = qobject_cast<QGuiApplication*>(QGuiApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setActive(state == Qt::ApplicationActive); });
    }
}

void AppActivationMonitor::setActive(bool active) {
    if (assignIfChanged(isActive_, active)) emit isActiveChanged();
}

}  // namespace nemora
