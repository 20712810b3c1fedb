#pragma once

#include <QObject>

class QSocketNotifier;

namespace nemora {

// Turns SIGINT and SIGTERM into a signal on the GUI thread, so the process
// quits through the event loop (windows closed, destructors run) instead of
// dying in the middle of whatever it was doing. The handler only writes the
// signal number to a pipe; a socket notifier reads it on the GUI thread.
// One instance per process.
class QuitSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit QuitSignalWatcher(QObject* parent = nullptr);
    ~QuitSignalWatcher() override;

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace nemora
