#pragma once
// The connected tool's socket. It knows the server that owns it and hands every
// data notification to that server's receive handler.
#include <QString>
#include <QTcpSocket>

namespace kassgate {

class RelayServer;

class CKassgateSocket : public QTcpSocket {
    Q_OBJECT
public:
    explicit CKassgateSocket(RelayServer* owner, QObject* parent = nullptr);

    RelayServer* Owner() const { return owner_; }

    // Takes the connection; the peer's address and port are kept for the log,
    // which still names them after the connection has gone.
    bool Take(qintptr descriptor);
    const QString& Peer() const { return peer_; }

private:
    RelayServer* owner_;
    QString peer_;
};

} // namespace kassgate
