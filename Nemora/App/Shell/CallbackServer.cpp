/*
 * Lets one running instance take the callback addresses, folders and raise requests that later
 * starts bring, over a local socket named after the scheme and the user. A start calls
 * listenOrHandOver(), which either writes its messages to the instance that answers or takes the
 * socket path itself. A connection carries at most one message, ended by a newline:
 * deliverHandover() writes it, acceptConnections() and read() gather it, and dispatch() turns it
 * into a signal. Both ends check the peer's user id before a message is written or read.
 */
#include "App/Shell/CallbackServer.h"

#include "App/Shell/ApplicationOptions.h"
#include "App/Shell/CallbackURLFilter.h"

#include <base/FileDescriptor.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nemora {

namespace {

// The state of a connection is kept on its socket as dynamic properties, so it goes away with the
// socket.
constexpr auto bufferProperty = "nemoraCallbackBuffer";
constexpr auto doneProperty = "nemoraCallbackDone";
constexpr int staleProbeMs = 500;
constexpr int handOverTimeoutMs = 3000;
constexpr int handoverClaimPollMs = 20;
constexpr auto handoverRaiseMessage = "raise";
constexpr auto handoverOpenPrefix = "open ";

// Only noAnswer lets a start claim the socket path; untrusted and stalled mean that something does
// hold it, and the start then runs alone.
enum class HandoverDelivery { noAnswer, untrusted, stalled, delivered };

// One message over one connection, written only once the listening process
// is known to run as the user; an empty message is only a knock.
HandoverDelivery deliverHandover(const QString& path, const QByteArray& message, const HandoverTrust& trust,
                                 int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return HandoverDelivery::noAnswer;
    const std::optional<uid_t> peer = trust.peerUser(socket.socketDescriptor());
    // A peer whose user cannot be told is treated like a stranger.
    if (!peer || *peer != trust.user) {
        socket.abort();
        return HandoverDelivery::untrusted;
    }
    if (!message.isEmpty()) {
        socket.write(message + '\n');
        // Each wait has the full timeout, so a slow reader is given more time as long as it keeps
        // taking bytes.
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(timeoutMs)) return HandoverDelivery::stalled;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    // Delivered means that the bytes left this process, not that the other side acted on them.
    return HandoverDelivery::delivered;
}

// Held while a start looks for a running instance and, finding none, starts
// listening: a second start waits here until the first one answers.
class HandoverClaimLock {
public:
    explicit HandoverClaimLock(const QString& path) {
        // Never through a link: the folder is private, but the file is opened by name.
        fd_.reset(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_) return;
        const QDeadlineTimer deadline(CallbackServer::claimTimeoutMs);
        // flock() has no timeout of its own, so the lock is tried every 20 ms. On another error,
        // or at the deadline, the constructor returns without the lock and the start goes on.
        while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) return;
            QThread::msleep(handoverClaimPollMs);
        }
    }
    HandoverClaimLock(const HandoverClaimLock&) = delete;
    HandoverClaimLock& operator=(const HandoverClaimLock&) = delete;

private:
    base::FileDescriptor fd_;
};

}  // namespace

std::optional<uid_t> HandoverTrust::peerUserOf(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The kernel recorded these credentials when the connection was made or the listening began;
    // the peer does not send them itself.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

CallbackServer::CallbackServer(QString scheme, QObject* parent)
    : QObject(parent), scheme_(std::move(scheme)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(maximumConnections);
    connect(server_, &QLocalServer::newConnection, this, &CallbackServer::acceptConnections);
}

CallbackServer::~CallbackServer() = default;

QString CallbackServer::socketPath(const QString& scheme) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Qt makes its own user-only folder when the variable is unset.
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // For scheme "nemora" and user 1000 under /run/user/1000 this is
    // /run/user/1000/nemora-1000.callback. The sender and the listener both build the path here,
    // so they meet at the same socket.
    return QDir(folder).filePath(QStringLiteral("%1-%2.callback").arg(scheme).arg(::getuid()));
}

QString CallbackServer::untrustedReason(const QString& scheme, const HandoverTrust& trust) {
    const QString path = socketPath(scheme);
    const QString folder = QFileInfo(path).absolutePath();
    struct stat status {};
    // lstat() looks at a link itself, so a link in place of the folder is refused even when it
    // leads to a folder.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return QStringLiteral("the runtime folder %1 is missing or not a folder").arg(folder);
    }
    if (status.st_uid != trust.user) return QStringLiteral("the runtime folder %1 belongs to another user").arg(folder);
    // Mode 0700 passes; 0750 is refused for its group bits.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return QStringLiteral("the runtime folder %1 is open to other users").arg(folder);
    }
    // No socket yet is no objection: it is the normal state before the first instance listens.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) return QStringLiteral("%1 is not a socket").arg(path);
        if (status.st_uid != trust.user) return QStringLiteral("the socket %1 belongs to another user").arg(path);
    }
    return {};
}

bool CallbackServer::listen() {
    const QString path = socketPath(scheme_);
    // Listening would put a new socket in place of a live one: ask first.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(staleProbeMs)) return false;
    // Whatever is left at the path belongs to an instance that is gone.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void CallbackServer::stopListening() { server_->close(); }

CallbackServer::Start CallbackServer::listenOrHandOver(const QList<QByteArray>& messages, QString* reason,
                                                       const HandoverTrust& trust) {
    auto refuse = [reason](const QString& why) {
        if (reason) *reason = why;
        return Start::alone;
    };
    // Comes before the lock, whose file is created in the same folder.
    if (const QString why = untrustedReason(scheme_, trust); !why.isEmpty()) return refuse(why);
    const QString path = socketPath(scheme_);
    // Held until the return, so looking for an instance and starting to listen are one step for
    // other starts that hold to the lock.
    const HandoverClaimLock lock(path + QStringLiteral(".lock"));
    bool delivered = false;
    for (const QByteArray& message : messages) {
        switch (deliverHandover(path, message, trust, handOverTimeoutMs)) {
        case HandoverDelivery::delivered: delivered = true; break;
        case HandoverDelivery::untrusted:
            return refuse(QStringLiteral("the program listening on %1 runs as another user").arg(path));
        case HandoverDelivery::stalled:
            return refuse(QStringLiteral("the instance listening on %1 takes nothing").arg(path));
        case HandoverDelivery::noAnswer:
            // An instance that went away after taking the first messages took what it could.
            if (delivered) return Start::handedOver;
            // A socket file left behind would make listening fail with the address in use.
            QLocalServer::removeServer(path);
            // The messages are not delivered in this case: the caller is now the instance and
            // still has its own address and folder to deal with.
            if (server_->listen(path)) return Start::listening;
            return refuse(QStringLiteral("no socket could be made at %1").arg(path));
        }
    }
    return delivered ? Start::handedOver : refuse(QStringLiteral("nothing to hand over"));
}

QList<QByteArray> CallbackServer::messagesFor(const std::optional<QString>& address,
                                              const std::optional<QString>& folder, const QString& scheme) {
    QList<QByteArray> messages;
    if (address) {
        const QByteArray text = address->toUtf8();
        const bool passes = CallbackURLFilter::accept(*address, scheme) && text.size() < maximumMessageBytes;
        // An address that does not pass becomes an empty message, a mere knock: it still finds out
        // whether an instance is there, but hands nothing over.
        messages.append(passes ? text : QByteArray());
    }
    if (folder) messages.append(QByteArray(handoverOpenPrefix) + QUrl::fromLocalFile(*folder).toEncoded());
    if (messages.isEmpty()) messages.append(QByteArray(handoverRaiseMessage));
    return messages;
}

// Sends one address to a running instance and reports whether it was written. Unlike
// listenOrHandOver() it takes no lock and never starts to listen.
bool CallbackServer::forward(const QString& text, const QString& scheme, int timeoutMs, const HandoverTrust& trust) {
    if (!CallbackURLFilter::accept(text, scheme)) return false;
    const QByteArray message = text.toUtf8();
    // Strictly below the maximum, which leaves room for the newline.
    if (message.size() >= maximumMessageBytes) return false;
    if (!untrustedReason(scheme, trust).isEmpty()) return false;
    return deliverHandover(socketPath(scheme), message, trust, timeoutMs) == HandoverDelivery::delivered;
}

void CallbackServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The socket is the user's only; a connection from anyone else is not read.
        const bool ours = HandoverTrust::peerUserOf(socket->socketDescriptor()) == ::getuid();
        // The count falls only when a socket is destroyed, so one that is aborted but not yet
        // deleted still takes a place.
        if (!ours || connections_ >= maximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
        // Ends a connection that sends no complete message in time. With the socket as context,
        // the timer does nothing once the socket is gone.
        QTimer::singleShot(readTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void CallbackServer::read(QLocalSocket* socket) {
    // The direct call in acceptConnections() and the readyRead signal can both lead here; the mark
    // keeps a message from being dispatched twice.
    if (socket->property(doneProperty).toBool()) return;
    QByteArray buffer = socket->property(bufferProperty).toByteArray();
    // Reads at most one byte past the maximum: enough to tell a message that is too long from one
    // still on its way, without buffering more.
    buffer += socket->read(maximumMessageBytes + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() <= maximumMessageBytes) {
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    // One message a connection: whatever follows it is not read.
    socket->setProperty(doneProperty, true);
    socket->abort();
    socket->deleteLater();
    // Too long and still without a newline: dropped.
    if (end < 0) return;
    dispatch(buffer.left(end));
}

// Checks the message afresh instead of relying on the sender's checks. The two fixed forms are
// tried first, and whatever else comes has to pass as a callback address for this scheme.
void CallbackServer::dispatch(const QByteArray& message) {
    if (message == handoverRaiseMessage) {
        emit raiseRequested();
        return;
    }
    if (message.startsWith(handoverOpenPrefix)) {
        const QUrl url = QUrl::fromEncoded(message.mid(qstrlen(handoverOpenPrefix)), QUrl::StrictMode);
        // Only a file address names a folder here; anything else is dropped without a signal.
        if (!url.isValid() || !url.isLocalFile()) return;
        // The sender found the work tree already; a folder that is none by now is dropped.
        QString refused;
        if (const auto folder = ApplicationOptions::repositoryFolder(url.toLocalFile(), refused)) {
            emit openRequested(*folder);
        }
        return;
    }
    const auto text = QString::fromUtf8(message);
    if (CallbackURLFilter::accept(text, scheme_)) emit urlReceived(text);
}

}  // namespace nemora
