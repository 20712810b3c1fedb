#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace nemora {

// Whom a hand-over trusts: the user this process runs as, and how the user
// at the other end of a connected socket is found (SO_PEERCRED). Tests stand
// in another user here, since they cannot make a socket of one.
struct HandoverTrust {
    uid_t user = ::getuid();
    std::function<std::optional<uid_t>(qintptr socketDescriptor)> peerUser = peerUserOf;

    static std::optional<uid_t> peerUserOf(qintptr socketDescriptor);
};

// The one running instance of the program, and the hand-over to it from any
// later start: a plain start raises its window, `--open <folder>` opens the
// folder there, a sign-in callback address is passed on. The socket lives in
// the user's runtime folder under a name of the user's own and is open to the
// user only; each connection may send one message of at most
// maximumMessageBytes, ended by a newline:
//   "raise"                 bring the window forward
//   "open <file URL>"       open the repository in that folder
//   "<scheme>:..."          a callback address (the exact scheme only)
// Anything else (longer, another scheme, not an address) is dropped without a
// word. Nothing is written to a socket unless the runtime folder is the
// user's own and private and the process listening on it runs as the user.
class CallbackServer : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumMessageBytes = 4096;
    // Connections read at once; more are refused until one ends.
    static constexpr int maximumConnections = 8;
    // A connection that sends nothing whole within this is dropped.
    static constexpr int readTimeoutMs = 5000;
    // How long a start waits for another one to finish claiming the socket.
    static constexpr int claimTimeoutMs = 10000;

    enum class Start {
        // This process is the running instance now.
        listening,
        // Another instance took the messages; this one should end.
        handedOver,
        // Neither: the runtime folder or the socket there cannot be trusted,
        // or no socket could be made. The program runs on its own.
        alone,
    };

    explicit CallbackServer(QString scheme, QObject* parent = nullptr);
    ~CallbackServer() override;

    // "$XDG_RUNTIME_DIR/<scheme>-<uid>.callback" (Qt's private runtime
    // folder when the variable is unset).
    static QString socketPath(const QString& scheme);

    // Why a hand-over over `socketPath(scheme)` cannot be trusted (the folder
    // is not a folder of `trust.user`'s with no access for others, or the
    // file at the path is not a socket of that user's); empty when it can.
    static QString untrustedReason(const QString& scheme, const HandoverTrust& trust = {});

    // Starts listening. A socket left by an instance that is gone is
    // replaced; false while another instance answers on it, or when the
    // socket cannot be made.
    bool listen();
    // Stops listening and takes the socket away, so that a start from now on
    // opens a window of its own rather than handing over to a process that
    // is quitting.
    void stopListening();

    // The start of the program, under a lock beside the socket so that two
    // programs started together never both listen: hands each message to the
    // instance that answers, else listens. An empty message hands nothing
    // over but still ends this start (an address that passes no check).
    // `reason` says why the start is `alone`.
    Start listenOrHandOver(const QList<QByteArray>& messages, QString* reason = nullptr,
                           const HandoverTrust& trust = {});

    // The messages of a start: an address (only of the exact scheme; else an
    // empty message), a folder to open, or, with neither, "raise".
    static QList<QByteArray> messagesFor(const std::optional<QString>& address,
                                         const std::optional<QString>& folder, const QString& scheme);

    // Sends `text` to the running instance; true once it was written there.
    // False when no instance answers, when `text` is no callback address, or
    // when the socket or its folder cannot be trusted.
    static bool forward(const QString& text, const QString& scheme, int timeoutMs = 3000,
                        const HandoverTrust& trust = {});

signals:
    // The address as sent; it passed the scheme check.
    void urlReceived(const QString& text);
    // A later start asked for the window.
    void raiseRequested();
    // A later start asked to open this repository folder (it is one).
    void openRequested(const QString& folder);

private:
    void acceptConnections();
    void read(QLocalSocket* socket);
    void dispatch(const QByteArray& message);

    QString scheme_;
    QLocalServer* server_;
    int connections_ = 0;
};

}  // namespace nemora
