/*
 * Carries SIGINT and SIGTERM from a signal handler to Qt through a pipe. The handler receives no
 * object, so the pipe lives in file-wide state, which is also why a second instance is refused.
 * The pipe is opened before the handlers are installed, and default handling is restored before it
 * is closed.
 */
#include "App/Shell/QuitSignalWatcher.h"

#include <base/FileDescriptor.h>

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace nemora {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int watchedSignals[] = {SIGINT, SIGTERM};

void onSignal(int signalNumber) {
    // write may change errno while the interrupted code is about to read it, so the old value is
    // put back.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] ssize_t ignored = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignalWatcher::QuitSignalWatcher(QObject* parent) : QObject(parent) {
    if (pipeFds[0] >= 0) throw std::logic_error("only one QuitSignalWatcher may exist");
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignalWatcher::readSignal);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : watchedSignals) ::sigaction(signalNumber, &action, nullptr);
}

QuitSignalWatcher::~QuitSignalWatcher() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : watchedSignals) ::sigaction(signalNumber, &action, nullptr);
    // The notifier goes while its descriptor is still open, so it does not watch a closed or
    // reused number.
    delete notifier_;
    // Plain numbers while the handler may write to them; closed by an owner now
    // that the handlers are gone.
    base::FileDescriptor(std::exchange(pipeFds[0], -1)).reset();
    base::FileDescriptor(std::exchange(pipeFds[1], -1)).reset();
}

// Several signals may wait behind one activation, so the pipe is drained; being non-blocking, an
// empty pipe ends the loop instead of stalling the GUI thread.
void QuitSignalWatcher::readSignal() {
    unsigned char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) emit quitRequested(byte);
}

}  // namespace nemora
