#include "App/Shell/CallbackServer.h"

#include "App/Shell/CallbackURLFilter.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace nemora {

namespace {

constexpr auto bufferProperty = "nemoraCallbackBuffer";
constexpr auto doneProperty = "nemoraCallbackDone";
constexpr int staleProbeMs = 500;

}  // namespace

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
    return QDir(folder).filePath(QStringLiteral("%1-%2.callback").arg(scheme).arg(::getuid()));
}

QString CallbackServer::serverPath() const {
    return server_->fullServerName();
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

bool CallbackServer::forward(const QString& text, const QString& scheme, int timeoutMs) {
    if (!CallbackURLFilter::accept(text, scheme)) return false;
    const QByteArray message = text.toUtf8() + '\n';
    if (message.size() > maximumMessageBytes) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(scheme));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

void CallbackServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (connections_ >= maximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
        QTimer::singleShot(readTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void CallbackServer::read(QLocalSocket* socket) {
    if (socket->property(doneProperty).toBool()) return;
    QByteArray buffer = socket->property(bufferProperty).toByteArray();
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
    if (end < 0) return;
    const auto text = QString::fromUtf8(buffer.left(end));
    if (CallbackURLFilter::accept(text, scheme_)) emit urlReceived(text);
}

}  // namespace nemora
