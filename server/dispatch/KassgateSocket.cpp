#include "server/dispatch/KassgateSocket.h"

#include "server/dispatch/RelayServer.h"

namespace kassgate {

CKassgateSocket::CKassgateSocket(RelayServer* owner, QObject* parent)
    : QTcpSocket(parent), owner_(owner) {
    connect(this, &QIODevice::readyRead, owner_, &RelayServer::OnClientReceive);
}

} // namespace kassgate
