/*
 * Adopts an accepted descriptor, keeps its peer as text for the log, and forwards each readyRead
 * to the owning server.
 */
#include "server/dispatch/KassgateSocket.h"

#include "server/dispatch/AllowList.h"
#include "server/dispatch/RelayServer.h"

namespace kassgate {

CKassgateSocket::CKassgateSocket(RelayServer* owner, QObject* parent)
    : QTcpSocket(parent), owner_(owner) {
    // The owner is the connection's context, so the forwarding ends when the server is destroyed.
    connect(this, &QIODevice::readyRead, owner_, [this] { owner_->OnReceive(this); });
}

bool CKassgateSocket::Take(qintptr descriptor) {
    if (!setSocketDescriptor(descriptor))
        return false;
    const QHostAddress address = PlainAddress(peerAddress());
    address_ = address.toString();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address_ + QLatin1Char(']')
                             : address_;
    peer_ = host + QLatin1Char(':') + QString::number(peerPort());
    return true;
}

} // namespace kassgate
