#pragma once
// The server side of the tool's TCP link: listens, keeps the one connected
// tool (the newest connection wins) and answers its packets on this thread.
#include "server/dispatch/PacketLoop.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace kassgate {

class CKassgateSocket;

class RelayServer : public QObject {
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const QString&)>;

    static constexpr int kListenBacklog = 5;
    static constexpr qint64 kReadSize = 1024;

    explicit RelayServer(Transaction transaction = {}, QObject* parent = nullptr);
    ~RelayServer() override;

    // Listens with a backlog of 5; an earlier listener and client are closed first.
    // On failure nothing listens and ListenError() tells why.
    bool Listen(const QHostAddress& address, quint16 port);
    // Closes the client and the listener at once, so the port is free on return.
    void Close();

    bool IsListening() const;
    quint16 ServerPort() const;
    QString ListenError() const { return listenError_; }
    QTcpSocket* Client() const;

    void SetTransaction(Transaction transaction);
    // Receives the texts of failures that the user should see; by default they
    // go to the Qt warning log.
    void SetMessageHandler(MessageHandler handler);

    void OnClientAccept();
    void OnClientReceive();

private:
    void DropClient();
    void Report(const QString& message);

    QPointer<QTcpServer> listener_;
    QPointer<CKassgateSocket> client_;
    PacketLoop loop_;
    MessageHandler message_;
    QString listenError_;
};

} // namespace kassgate
