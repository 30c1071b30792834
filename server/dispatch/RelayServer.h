#pragma once
// The server side of the tool's TCP link: listens, keeps the one connected
// tool and answers its packets on this thread. The newest connection wins,
// except over a tool inside a link (see LinkHold).
#include "server/dispatch/AllowList.h"
#include "server/dispatch/PacketLoop.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace kassgate {

class CKassgateSocket;

// How long a tool inside a link (after COP_REQUEST, before COP_DISC) keeps a new
// connection waiting: while it was active within idleMs, and at most maxWaitMs.
// The wait ends below the tool's own 15 s deadline, so the newcomer is served.
struct LinkHold {
    static constexpr int kIdleMs = 5000;
    static constexpr int kMaxWaitMs = 10000;
    int idleMs = kIdleMs;
    int maxWaitMs = kMaxWaitMs;
};

class RelayServer : public QObject {
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const QString&)>;

    static constexpr int kListenBacklog = 5;
    static constexpr qint64 kReadSize = 1024;
    // Answers a tool has not read: beyond this it is closed, so that a client that
    // sends and never reads cannot make the server grow.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    // Bytes Qt keeps for a connection that is not being read (one that waits).
    static constexpr qint64 kMaxUnreadBytes = 64 * 1024;
    // The system's own buffer of answers on their way: a tool reads each answer
    // before it sends the next request, so this is plenty.
    static constexpr int kSendBufferBytes = 64 * 1024;

    explicit RelayServer(Transaction transaction = {}, QObject* parent = nullptr);
    ~RelayServer() override;

    // Listens with a backlog of 5; an earlier listener and client are closed first.
    // On failure nothing listens and ListenError() tells why.
    bool Listen(const QHostAddress& address, quint16 port);
    // Closes the clients and the listener at once, so the port is free on return.
    void Close();

    bool IsListening() const;
    quint16 ServerPort() const;
    QString ListenError() const { return listenError_; }
    QTcpSocket* Client() const;
    // The connection that waits for the client's link to end, if any.
    QTcpSocket* Waiting() const;

    void SetTransaction(Transaction transaction);
    // Connections from elsewhere are closed at once, before a byte is read.
    void SetAllowList(AllowList allow) { allow_ = std::move(allow); }
    // See PacketLoop::SetPassword (Windows-1251 bytes, as the tool sends them).
    void SetPassword(std::string password);
    void SetLinkHold(LinkHold hold) { hold_ = hold; }
    // Receives the texts of failures that the user should see; by default they
    // go to the Qt warning log.
    void SetMessageHandler(MessageHandler handler);
    // Receives one line per connection, refusal, relayed command and end of a
    // connection, for the log; none by default.
    void SetEventHandler(MessageHandler handler);

    void OnClientAccept();
    void OnClientReceive();

    // For the listener: whether the connection may stay; a refused one is logged.
    bool Admits(const CKassgateSocket& socket);

private:
    void Serve(CKassgateSocket* next);
    void Wait(CKassgateSocket* next);
    // Serves the waiting connection once the client's link no longer holds it.
    void CheckWaiting();
    bool LinkHoldsOn() const;
    void CloseConnection(QPointer<CKassgateSocket>& socket, const QString& reason);
    void DropClient(const QString& reason);
    void Report(const QString& message);
    void Event(const QString& line);
    void OnCommand(const RelayedCommand& command);

    QPointer<QTcpServer> listener_;
    QPointer<CKassgateSocket> client_;
    QPointer<CKassgateSocket> waiting_;
    PacketLoop loop_;
    AllowList allow_;
    LinkHold hold_;
    QElapsedTimer lastActivity_; // of the client
    QElapsedTimer waitingSince_;
    QTimer waitCheck_;
    MessageHandler message_;
    MessageHandler event_;
    QString listenError_;
};

} // namespace kassgate
