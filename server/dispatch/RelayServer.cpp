#include "server/dispatch/RelayServer.h"

#include "server/dispatch/KassgateSocket.h"

#include <QDebug>
#include <QTcpServer>
#include <QTimer>
#include <array>
#include <utility>

namespace kassgate {

namespace {

const char* const kAcceptFailed = "Cannot Accept Tillora Connection";
const char* const kReceiveFailed = "Could not Recieve from Tillora";

// After Qt pauses accepting for a resource shortage (no descriptors left), try
// again later instead of at once, so the event loop does not spin on it.
constexpr int kAcceptRetryMs = 1000;

// The listening side: every accepted connection becomes a CKassgateSocket of the
// server, waiting in the pending list until OnClientAccept takes it.
class Listener : public QTcpServer {
public:
    explicit Listener(RelayServer* owner) : QTcpServer(owner), owner_(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new CKassgateSocket(owner_, this);
        socket->setSocketDescriptor(descriptor);
        addPendingConnection(socket);
    }

private:
    RelayServer* owner_;
};

} // namespace

RelayServer::RelayServer(Transaction transaction, QObject* parent)
    : QObject(parent), loop_(std::move(transaction)) {}

RelayServer::~RelayServer() {
    Close();
}

bool RelayServer::Listen(const QHostAddress& address, quint16 port) {
    Close();
    listenError_.clear();
    auto* listener = new Listener(this);
    // The kernel's queue of connections not yet accepted; Qt's own pending list
    // (setMaxPendingConnections) is a different thing and keeps its default.
    listener->setListenBacklogSize(kListenBacklog);
    if (!listener->listen(address, port)) {
        listenError_ = listener->errorString();
        delete listener;
        return false;
    }
    connect(listener, &QTcpServer::newConnection, this, &RelayServer::OnClientAccept);
    connect(listener, &QTcpServer::acceptError, this, [this, listener] {
        Report(QString::fromLatin1(kAcceptFailed));
        QTimer::singleShot(kAcceptRetryMs, listener, [listener] { listener->resumeAccepting(); });
    });
    listener_ = listener;
    return true;
}

void RelayServer::Close() {
    DropClient();
    if (listener_) {
        while (QTcpSocket* waiting = listener_->nextPendingConnection())
            waiting->abort();
        listener_->close();
        // Deleted later: Close may run inside one of the listener's own notifications.
        listener_->deleteLater();
        listener_ = nullptr;
    }
}

bool RelayServer::IsListening() const {
    return listener_ && listener_->isListening();
}

quint16 RelayServer::ServerPort() const {
    return listener_ ? listener_->serverPort() : 0;
}

QTcpSocket* RelayServer::Client() const {
    return client_;
}

void RelayServer::SetTransaction(Transaction transaction) {
    loop_.SetTransaction(std::move(transaction));
}

void RelayServer::SetMessageHandler(MessageHandler handler) {
    message_ = std::move(handler);
}

void RelayServer::OnClientAccept() {
    QTcpSocket* waiting = listener_ ? listener_->nextPendingConnection() : nullptr;
    if (!waiting)
        return; // a notification whose connection was already taken
    DropClient();
    loop_.Reset();
    auto* next = qobject_cast<CKassgateSocket*>(waiting);
    if (!next) {
        waiting->abort();
        waiting->deleteLater();
        Report(QString::fromLatin1(kAcceptFailed));
        return;
    }
    next->setParent(this);
    client_ = next;
    if (client_->state() != QAbstractSocket::ConnectedState) {
        Report(QString::fromLatin1(kAcceptFailed));
        return;
    }
    // Bytes that came before the connection was taken have been announced to nobody.
    if (client_->bytesAvailable() > 0)
        OnClientReceive();
}

void RelayServer::OnClientReceive() {
    // Qt announces buffered bytes once: read in notification-sized chunks until none remain.
    const QPointer<CKassgateSocket> client = client_;
    while (client && client == client_ && client->bytesAvailable() > 0) {
        std::array<char, kReadSize> chunk;
        const qint64 got = client->read(chunk.data(), kReadSize);
        if (got < 0) {
            Report(QString::fromLatin1(kReceiveFailed));
            return;
        }
        if (got == 0)
            return;
        const auto sends = loop_.OnReceive(std::string_view(chunk.data(), std::size_t(got)));
        if (!client || client != client_)
            return; // replaced while the ECR was answering: the answers have no reader
        for (const std::string& send : sends)
            client->write(send.data(), qint64(send.size()));
        client->flush();
    }
}

void RelayServer::DropClient() {
    if (!client_)
        return;
    client_->abort();
    // Deleted later: the socket may be in the middle of one of its own notifications.
    client_->deleteLater();
    client_ = nullptr;
}

void RelayServer::Report(const QString& message) {
    if (message_)
        message_(message);
    else
        qWarning().noquote() << message;
}

} // namespace kassgate
