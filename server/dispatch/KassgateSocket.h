#pragma once
// The connected tool's socket. It knows the server that owns it and hands every
// data notification to that server's receive handler.
#include <QTcpSocket>

namespace kassgate {

class RelayServer;

class CKassgateSocket : public QTcpSocket {
    Q_OBJECT
public:
    explicit CKassgateSocket(RelayServer* owner, QObject* parent = nullptr);

    RelayServer* Owner() const { return owner_; }

private:
    RelayServer* owner_;
};

} // namespace kassgate
