#pragma once
// A tool's socket. It knows the server that owns it and hands every data
// notification to that server's receive handler.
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
    // The peer's address alone ("127.0.0.1", "::1").
    const QString& Address() const { return address_; }
    // Whether its connection is in the log (it may wait for its turn or be served).
    bool Admitted() const { return admitted_; }
    void SetAdmitted() { admitted_ = true; }

private:
    RelayServer* owner_;
    QString peer_;
    QString address_;
    bool admitted_ = false;
};

} // namespace kassgate
