#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace nemora {

// Hands sign-in callback addresses from a second start of the program to the
// running one. The socket lives in the user's runtime folder under a name of
// the user's own and is open to the user only; each connection may send one
// address of at most maximumMessageBytes, ended by a newline. Anything else
// (longer, another scheme, not an address) is dropped without a word.
class CallbackServer : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumMessageBytes = 4096;
    // Connections read at once; more are refused until one ends.
    static constexpr int maximumConnections = 8;
    // A connection that sends nothing whole within this is dropped.
    static constexpr int readTimeoutMs = 5000;

    explicit CallbackServer(QString scheme, QObject* parent = nullptr);
    ~CallbackServer() override;

    // "$XDG_RUNTIME_DIR/<scheme>-<uid>.callback" (Qt's private runtime
    // folder when the variable is unset).
    static QString socketPath(const QString& scheme);

    // Starts listening. A socket left by an instance that is gone is
    // replaced; false while another instance answers on it, or when the
    // socket cannot be made.
    bool listen();
    QString serverPath() const;

    // Sends `text` to the running instance; true once it was written there.
    // False when no instance answers, or when `text` is no callback address.
    static bool forward(const QString& text, const QString& scheme, int timeoutMs = 3000);

signals:
    // The address as sent; it passed the scheme check.
    void urlReceived(const QString& text);

private:
    void acceptConnections();
    void read(QLocalSocket* socket);

    QString scheme_;
    QLocalServer* server_;
    int connections_ = 0;
};

}  // namespace nemora
