#pragma once
// The server side of the tool's TCP link: listens, keeps the one connected
// tool and answers its packets on this thread. The newest connection wins,
// except over a tool inside a link: then newcomers wait in line (see WaitRule.h).
// With a password, a newcomer takes its turn only once its COP_REQUEST carries it.
// Newcomers that have proven themselves (the password, or without one a whole
// request) go ahead of those that have not; a connection that stays silent is
// closed after a few seconds.
#include "server/dispatch/AllowList.h"
#include "server/dispatch/GuessBrake.h"
#include "server/dispatch/PacketLoop.h"
#include "server/dispatch/RefusalLog.h"
#include "server/dispatch/WaitRule.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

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
    // Answers a tool has not read: beyond this it is closed, so that a client that
    // sends and never reads cannot make the server grow.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    // Bytes Qt keeps for a connection that is not being read (one that waits).
    static constexpr qint64 kMaxUnreadBytes = 64 * 1024;
    // The system's own buffer of answers on their way: a tool reads each answer
    // before it sends the next request, so this is plenty.
    static constexpr int kSendBufferBytes = 64 * 1024;
    // Connections waiting for their turn at most; one more is closed at once,
    // unless a connection that has sent nothing yet makes way for it.
    static constexpr int kMaxWaiting = 16;
    // Connections of one address waiting at most; one more is closed at once.
    static constexpr int kMaxWaitingPerAddress = 4;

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
    // The first connection that waits for its turn, if any, and how many wait.
    QTcpSocket* Waiting() const;
    int WaitingCount() const { return static_cast<int>(line_.size()); }

    void SetTransaction(Transaction transaction);
    // Connections from elsewhere are closed at once, before a byte is read.
    void SetAllowList(AllowList allow) { allow_ = std::move(allow); }
    // See PacketLoop::SetPassword (Windows-1251 bytes, as the tool sends them).
    void SetPassword(std::string password);
    void SetLinkHold(LinkHold hold) { hold_ = hold; }
    // For tests: the clock of the pause after a wrong password and of the log's
    // count of refusals.
    void SetClock(GuessBrake::Clock now);
    // Receives the texts of failures that the user should see; by default they
    // go to the Qt warning log.
    void SetMessageHandler(MessageHandler handler);
    // Receives one line per connection, refusal, relayed command and end of a
    // connection, for the log; none by default.
    void SetEventHandler(MessageHandler handler);

    void OnClientAccept();
    void OnClientReceive();
    // For the serial line, again and again while the register works on a command:
    // sees to everything but the served tool (newcomers, the line, the timers),
    // so that nobody else waits on the register's time.
    void WhileCommandRuns();
    // Data from any of the server's connections.
    void OnReceive(CKassgateSocket* socket);

    // For the listener: whether the connection may stay; a refused one is logged.
    bool Admits(const CKassgateSocket& socket);

private:
    struct Waiter {
        QPointer<CKassgateSocket> socket;
        QElapsedTimer since;
        bool passed = false; // its password was right, or none is asked
        bool told = false;   // its wait is in the log
        bool braked = false; // its being held back by a brake is in the log
    };

    void Admit(CKassgateSocket& socket);
    // Whether a newcomer finds a place in line; may close a silent one for it.
    bool FindsPlace(CKassgateSocket& next);
    // Whether the waiter may be served: its password was right, or none is asked
    // and it has sent a whole request.
    bool Proven(const Waiter& waiter) const;
    void Serve(CKassgateSocket* next);
    // Looks at every connection in line: judges the password of the new ones,
    // serves the first one whose turn has come and turns away those that waited
    // too long. Then sets the timer for the next look.
    void CheckLine();
    void CheckLineOnce();
    // False when the waiter has been closed.
    bool Judge(Waiter& waiter, QStringList& held, qint64& nextMs);
    // Closes the served tool if it has sent no whole request in time.
    void CheckClientSpoke(qint64& nextMs);
    bool ClientInLink() const;
    void TurnAway(Waiter& waiter);
    void Refuse(CKassgateSocket* socket, const QString& reason, const std::string& answer = {});
    void NoteRefusal(const CKassgateSocket& socket, const QString& reason);
    void FlushRefusals(bool all = false);
    void CloseConnection(QPointer<CKassgateSocket>& socket, const QString& reason);
    void DropClient(const QString& reason);
    void Report(const QString& message);
    void Event(const QString& line);
    void OnCommand(RelayedCommand command);
    void LogCommands();

    QPointer<QTcpServer> listener_;
    QPointer<CKassgateSocket> client_;
    std::vector<Waiter> line_; // in order of arrival
    // The relayed commands of one read and their clients, logged once their
    // answers are on their way.
    std::vector<std::pair<QString, RelayedCommand>> commands_;
    PacketLoop loop_;
    std::string password_;
    AllowList allow_;
    LinkHold hold_;
    GuessBrake brake_;
    RefusalLog refusals_;
    RefusalLog holds_;           // attempts held back by the brake of a network or of all
    QElapsedTimer lastActivity_; // the client's last request or the register's last answer to it
    QElapsedTimer servedSince_;
    bool clientSpoke_ = false;    // the client has sent a whole request
    bool commandRunning_ = false; // the register is working on the client's command
    QTimer waitCheck_;
    QTimer refusalFlush_;
    bool checking_ = false;
    bool checkAgain_ = false;
    MessageHandler message_;
    MessageHandler event_;
    QString listenError_;
};

} // namespace kassgate
