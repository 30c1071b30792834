#include "server/dispatch/RelayServer.h"

#include "server/dispatch/KassgateSocket.h"

#include <QDebug>
#include <QTcpServer>
#include <algorithm>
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
// server, waiting in the pending list until OnClientAccept takes it. One from an
// address the server does not take is closed here, before anything is read.
class Listener : public QTcpServer {
public:
    explicit Listener(RelayServer* owner) : QTcpServer(owner), owner_(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new CKassgateSocket(owner_, this);
        if (!socket->Take(descriptor) || !owner_->Admits(*socket)) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        socket->setReadBufferSize(RelayServer::kMaxUnreadBytes);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                                RelayServer::kSendBufferBytes);
        addPendingConnection(socket);
    }

private:
    RelayServer* owner_;
};

// A field of a row text ("6;1;..." has table 6 and row 1) when it is a number.
QString NumberField(std::string_view text, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find(';', start);
        if (start == std::string_view::npos)
            return {};
        ++start;
    }
    const std::size_t end = text.find(';', start);
    if (end == std::string_view::npos || end == start)
        return {};
    const std::string_view field = text.substr(start, end - start);
    if (field.size() > 10 ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
}

} // namespace

RelayServer::RelayServer(Transaction transaction, QObject* parent)
    : QObject(parent), loop_(std::move(transaction)) {
    loop_.SetCommandObserver([this](const RelayedCommand& command) { OnCommand(command); });
    waitCheck_.setSingleShot(true);
    connect(&waitCheck_, &QTimer::timeout, this, &RelayServer::CheckWaiting);
}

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
    waitCheck_.stop();
    CloseConnection(waiting_, QStringLiteral("server stopped"));
    DropClient(QStringLiteral("server stopped"));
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

QTcpSocket* RelayServer::Waiting() const {
    return waiting_;
}

void RelayServer::SetTransaction(Transaction transaction) {
    loop_.SetTransaction(std::move(transaction));
}

void RelayServer::SetPassword(std::string password) {
    loop_.SetPassword(std::move(password));
}

void RelayServer::SetMessageHandler(MessageHandler handler) {
    message_ = std::move(handler);
}

void RelayServer::SetEventHandler(MessageHandler handler) {
    event_ = std::move(handler);
}

bool RelayServer::Admits(const CKassgateSocket& socket) {
    if (allow_.Allows(socket.peerAddress()))
        return true;
    Event(QStringLiteral("refused %1: address not allowed").arg(socket.Peer()));
    return false;
}

void RelayServer::OnClientAccept() {
    QTcpSocket* pending = listener_ ? listener_->nextPendingConnection() : nullptr;
    if (!pending)
        return; // a notification whose connection was already taken
    auto* next = qobject_cast<CKassgateSocket*>(pending);
    if (!next) {
        DropClient(QStringLiteral("replaced"));
        loop_.Reset();
        pending->abort();
        pending->deleteLater();
        Report(QString::fromLatin1(kAcceptFailed));
        return;
    }
    next->setParent(this);
    Event(QStringLiteral("connect %1").arg(next->Peer()));
    connect(next, &QAbstractSocket::disconnected, this, [this, next] {
        Event(QStringLiteral("disconnect %1").arg(next->Peer()));
        if (next == client_ || next == waiting_)
            CheckWaiting();
    });
    if (LinkHoldsOn())
        Wait(next);
    else
        Serve(next);
}

void RelayServer::Serve(CKassgateSocket* next) {
    DropClient(QStringLiteral("replaced by %1").arg(next->Peer()));
    loop_.Reset();
    client_ = next;
    lastActivity_.start();
    if (client_->state() != QAbstractSocket::ConnectedState) {
        Report(QString::fromLatin1(kAcceptFailed));
        return;
    }
    // Bytes that came before the connection was taken have been announced to nobody.
    if (client_->bytesAvailable() > 0)
        OnClientReceive();
}

void RelayServer::Wait(CKassgateSocket* next) {
    CloseConnection(waiting_, QStringLiteral("replaced by %1").arg(next->Peer()));
    waiting_ = next;
    waitingSince_.start();
    Event(QStringLiteral("wait %1: %2 is inside a link").arg(next->Peer(), client_->Peer()));
    CheckWaiting();
}

bool RelayServer::LinkHoldsOn() const {
    return client_ && client_->state() == QAbstractSocket::ConnectedState && loop_.InLink() &&
           !lastActivity_.hasExpired(hold_.idleMs);
}

void RelayServer::CheckWaiting() {
    if (!waiting_)
        return;
    if (waiting_->state() != QAbstractSocket::ConnectedState) {
        waiting_->deleteLater();
        waiting_ = nullptr;
        waitCheck_.stop();
        return;
    }
    const qint64 waited = waitingSince_.elapsed();
    if (LinkHoldsOn() && waited < hold_.maxWaitMs) {
        // Looked at again when the client would count as idle or the wait ends
        // (at least a millisecond on, so that the timer does not spin).
        const qint64 idleIn = hold_.idleMs - lastActivity_.elapsed();
        waitCheck_.start(static_cast<int>(std::clamp<qint64>(
            std::min<qint64>(idleIn, hold_.maxWaitMs - waited), 1, hold_.maxWaitMs)));
        return;
    }
    waitCheck_.stop();
    CKassgateSocket* next = waiting_;
    waiting_ = nullptr;
    Event(QStringLiteral("serve %1 after %2 ms").arg(next->Peer()).arg(waited));
    Serve(next);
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
        lastActivity_.start();
        const auto sends = loop_.OnReceive(std::string_view(chunk.data(), std::size_t(got)));
        if (!client || client != client_)
            return; // replaced while the ECR was answering: the answers have no reader
        for (const std::string& send : sends)
            client->write(send.data(), qint64(send.size()));
        client->flush();
        if (const auto refusal = loop_.Refusal()) {
            DropClient(QStringLiteral("refused: %1")
                           .arg(QString::fromLatin1(refusal->data(), qsizetype(refusal->size()))));
            break;
        }
        if (client->bytesToWrite() > kMaxUnsentBytes) {
            DropClient(
                QStringLiteral("more than %1 bytes of answers not read").arg(kMaxUnsentBytes));
            break;
        }
    }
    CheckWaiting(); // the link may have ended
}

void RelayServer::CloseConnection(QPointer<CKassgateSocket>& socket, const QString& reason) {
    if (!socket)
        return;
    CKassgateSocket* closing = socket;
    socket = nullptr;
    if (closing->state() != QAbstractSocket::UnconnectedState)
        Event(QStringLiteral("close %1: %2").arg(closing->Peer(), reason));
    closing->abort();
    // Deleted later: the socket may be in the middle of one of its own notifications.
    closing->deleteLater();
}

void RelayServer::DropClient(const QString& reason) {
    CloseConnection(client_, reason);
}

void RelayServer::OnCommand(const RelayedCommand& command) {
    if (!event_)
        return;
    QString line = QStringLiteral("command %1 CMD %2")
                       .arg(client_ ? client_->Peer() : QString())
                       .arg(command.cmd);
    const QString table = NumberField(command.text, 0);
    if (!table.isEmpty())
        line += QStringLiteral(" table ") + table;
    const QString row = NumberField(command.text, 1);
    if (!row.isEmpty())
        line += QStringLiteral(" row ") + row;
    line += QStringLiteral(" result %1 %2 ms")
                .arg(command.result)
                .arg(static_cast<double>(command.took.count()) / 1000.0, 0, 'f', 1);
    Event(line);
}

void RelayServer::Report(const QString& message) {
    if (message_)
        message_(message);
    else
        qWarning().noquote() << message;
}

void RelayServer::Event(const QString& line) {
    if (event_)
        event_(line);
}

} // namespace kassgate
