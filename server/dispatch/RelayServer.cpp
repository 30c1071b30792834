#include "server/dispatch/RelayServer.h"

#include "server/dispatch/Admission.h"
#include "server/dispatch/KassgateSocket.h"

#include <sys/socket.h>

#include <QCoreApplication>
#include <QDebug>
#include <QScopedValueRollback>
#include <QTcpServer>
#include <algorithm>
#include <array>
#include <utility>

namespace kassgate {

namespace {

const char* const kAcceptFailed =
    QT_TRANSLATE_NOOP("kassgate::RelayServer", "Cannot Accept Tillora Connection");
const char* const kReceiveFailed =
    QT_TRANSLATE_NOOP("kassgate::RelayServer", "Could not Recieve from Tillora");

// A failure as the server's user reads it, in the user's language.
QString Failure(const char* text) {
    return QCoreApplication::translate("kassgate::RelayServer", text);
}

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

// Sends the answers of one read in one send, straight to the socket when
// nothing waits in its buffer (Qt's buffer takes what the socket does not).
void SendAnswers(CKassgateSocket& client, const std::vector<std::string>& sends) {
    std::string all;
    for (const std::string& send : sends)
        all += send;
    if (all.empty())
        return;
    std::size_t sent = 0;
    if (client.bytesToWrite() == 0) {
        const ssize_t n = ::send(static_cast<int>(client.socketDescriptor()), all.data(),
                                 all.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent = static_cast<std::size_t>(n);
    }
    // The rest, and a failed send whose error the socket then reports its own way.
    if (sent < all.size()) {
        client.write(all.data() + sent, qint64(all.size() - sent));
        client.flush();
    }
}

} // namespace

RelayServer::RelayServer(Transaction transaction, QObject* parent)
    : QObject(parent), loop_(std::move(transaction)), refusals_(GuessBrake::SteadyMs),
      holds_(GuessBrake::SteadyMs, RefusalLog::kWindowMs, QStringLiteral("held")) {
    loop_.SetCommandObserver([this](RelayedCommand command) { OnCommand(std::move(command)); });
    waitCheck_.setSingleShot(true);
    connect(&waitCheck_, &QTimer::timeout, this, &RelayServer::CheckLine);
    refusalFlush_.setSingleShot(true);
    connect(&refusalFlush_, &QTimer::timeout, this, [this] { FlushRefusals(); });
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
        Report(Failure(kAcceptFailed));
        QTimer::singleShot(kAcceptRetryMs, listener, [listener] { listener->resumeAccepting(); });
    });
    listener_ = listener;
    return true;
}

void RelayServer::Close() {
    waitCheck_.stop();
    for (Waiter& waiter : std::exchange(line_, {}))
        CloseConnection(waiter.socket, QStringLiteral("server stopped"));
    DropClient(QStringLiteral("server stopped"));
    FlushRefusals(true);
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
    return line_.empty() ? nullptr : line_.front().socket.data();
}

void RelayServer::SetTransaction(Transaction transaction) {
    loop_.SetTransaction(std::move(transaction));
}

void RelayServer::SetPassword(std::string password) {
    password_ = password;
    loop_.SetPassword(std::move(password));
}

void RelayServer::SetClock(GuessBrake::Clock now) {
    brake_ = GuessBrake(now);
    refusals_ = RefusalLog(now);
    holds_ = RefusalLog(std::move(now), RefusalLog::kWindowMs, QStringLiteral("held"));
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
    NoteRefusal(socket, QStringLiteral("address not allowed"));
    return false;
}

void RelayServer::OnClientAccept() {
    QTcpSocket* pending = listener_ ? listener_->nextPendingConnection() : nullptr;
    if (!pending)
        return; // a notification whose connection was already taken
    auto* next = qobject_cast<CKassgateSocket*>(pending);
    if (!next) {
        pending->abort();
        pending->deleteLater();
        Report(Failure(kAcceptFailed));
        return;
    }
    next->setParent(this);
    if (next->state() != QAbstractSocket::ConnectedState) {
        next->deleteLater();
        Report(Failure(kAcceptFailed));
        return;
    }
    if (!FindsPlace(*next))
        return;
    const bool passed = password_.empty();
    if (passed)
        Admit(*next);
    connect(next, &QAbstractSocket::disconnected, this, [this, next] {
        if (next->Admitted())
            Event(QStringLiteral("disconnect %1").arg(next->Peer()));
        CheckLine();
    });
    Waiter waiter{next, {}, passed, false};
    waiter.since.start();
    line_.push_back(std::move(waiter));
    CheckLine();
}

bool RelayServer::FindsPlace(CKassgateSocket& next) {
    const auto fromAddress = std::count_if(line_.begin(), line_.end(), [&next](const Waiter& w) {
        return w.socket && w.socket->Address() == next.Address();
    });
    if (fromAddress >= kMaxWaitingPerAddress) {
        Refuse(&next, QStringLiteral("too many connections waiting from its address"));
        return false;
    }
    if (static_cast<int>(line_.size()) < kMaxWaiting)
        return true;
    // The oldest connection that has not sent a byte makes way: one that has
    // nothing to say cannot keep a tool with its request out of the line.
    const auto silent = std::find_if(line_.begin(), line_.end(), [](const Waiter& w) {
        return w.socket && w.socket->bytesAvailable() == 0;
    });
    if (silent == line_.end()) {
        Refuse(&next, QStringLiteral("too many connections waiting"));
        return false;
    }
    // Out of line before it is closed: closing it looks at the line again.
    QPointer<CKassgateSocket> closing = silent->socket;
    line_.erase(silent);
    CloseConnection(closing, QStringLiteral("silent, made way for %1").arg(next.Peer()));
    return true;
}

bool RelayServer::Proven(const Waiter& waiter) const {
    if (!waiter.passed)
        return false;
    if (!password_.empty())
        return true;
    const QByteArray bytes = waiter.socket->peek(qint64(PacketLoop::kBufferSize));
    return !FirstPacket(std::string_view(bytes.constData(), std::size_t(bytes.size()))).empty();
}

void RelayServer::Admit(CKassgateSocket& socket) {
    socket.SetAdmitted();
    Event(QStringLiteral("connect %1").arg(socket.Peer()));
}

void RelayServer::OnReceive(CKassgateSocket* socket) {
    if (socket == client_)
        OnClientReceive();
    else
        CheckLine();
}

void RelayServer::Serve(CKassgateSocket* next) {
    DropClient(QStringLiteral("replaced by %1").arg(next->Peer()));
    loop_.Reset();
    client_ = next;
    clientSpoke_ = false;
    lastActivity_.start();
    servedSince_.start();
    // Bytes that came before the connection was taken have been announced to nobody.
    // They are answered from the event loop, not from inside the look at the line,
    // which must stay free to run while the register works on them.
    if (client_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            this,
            [this, served = QPointer<CKassgateSocket>(next)] {
                if (served && served == client_)
                    OnClientReceive();
            },
            Qt::QueuedConnection);
    }
}

void RelayServer::WhileCommandRuns() {
    if (commandRunning_)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool RelayServer::ClientInLink() const {
    // A tool that has just connected counts as inside its link until it speaks:
    // two tools that connect at once are served one after the other.
    return client_ && client_->state() == QAbstractSocket::ConnectedState &&
           (loop_.InLink() || !clientSpoke_);
}

void RelayServer::CheckLine() {
    // Serving a connection answers its packets, which may end here again.
    if (checking_) {
        checkAgain_ = true;
        return;
    }
    checking_ = true;
    do {
        checkAgain_ = false;
        CheckLineOnce();
    } while (checkAgain_);
    checking_ = false;
}

void RelayServer::CheckClientSpoke(qint64& nextMs) {
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState || clientSpoke_ ||
        commandRunning_)
        return;
    const qint64 served = servedSince_.elapsed();
    if (served >= hold_.firstRequestMs) {
        DropClient(QStringLiteral("no request in %1 ms").arg(hold_.firstRequestMs));
        return;
    }
    nextMs = hold_.firstRequestMs - served;
}

void RelayServer::CheckLineOnce() {
    waitCheck_.stop();
    qint64 nextMs = -1;
    const auto soonest = [&nextMs](qint64 ms) {
        if (ms >= 0)
            nextMs = nextMs < 0 ? ms : std::min(nextMs, ms);
    };
    qint64 clientMs = -1;
    CheckClientSpoke(clientMs);
    soonest(clientMs);

    // Judge the passwords and close what has gone or stayed silent too long.
    QStringList held; // addresses with a connection kept back after a wrong password
    for (std::size_t i = 0; i < line_.size();) {
        Waiter& waiter = line_[i];
        if (!waiter.socket || waiter.socket->state() != QAbstractSocket::ConnectedState) {
            if (waiter.socket)
                waiter.socket->deleteLater();
            line_.erase(line_.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (!waiter.passed) {
            qint64 judgeIn = -1;
            if (!Judge(waiter, held, judgeIn)) {
                line_.erase(line_.begin() + std::ptrdiff_t(i));
                continue;
            }
            soonest(judgeIn);
        } else if (!Proven(waiter)) {
            const qint64 waited = waiter.since.elapsed();
            if (waited >= hold_.firstRequestMs) {
                CloseConnection(waiter.socket,
                                QStringLiteral("no request in %1 ms").arg(hold_.firstRequestMs));
                line_.erase(line_.begin() + std::ptrdiff_t(i));
                continue;
            }
            soonest(hold_.firstRequestMs - waited);
        }
        ++i;
    }

    // Whose turn it is: those that have proven themselves, in the order they
    // came, ahead of the others.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < line_.size(); ++i) {
        if (Proven(line_[i]))
            order.push_back(i);
    }
    for (std::size_t i = 0; i < line_.size(); ++i) {
        if (line_[i].passed && !Proven(line_[i]))
            order.push_back(i);
    }
    bool first = true;
    for (const std::size_t i : order) {
        Waiter& waiter = line_[i];
        const TurnState state{ClientInLink(), lastActivity_.elapsed(), waiter.since.elapsed(),
                              first, commandRunning_};
        const Turn turn = NextTurn(hold_, state);
        if (turn == Turn::Serve) {
            CKassgateSocket* next = waiter.socket;
            const bool waited = waiter.told;
            line_.erase(line_.begin() + std::ptrdiff_t(i));
            if (waited)
                Event(QStringLiteral("serve %1 after %2 ms").arg(next->Peer()).arg(state.waitedMs));
            Serve(next);
            checkAgain_ = true; // the others now wait for this one
            return;
        }
        if (turn == Turn::Busy) {
            TurnAway(waiter); // leaves the waiter without its socket
            continue;
        }
        if (!waiter.told && client_) {
            waiter.told = true;
            Event(QStringLiteral("wait %1: %2 is inside a link")
                      .arg(waiter.socket->Peer(), client_->Peer()));
        }
        soonest(NextTurnInMs(hold_, state));
        first = false;
    }
    line_.erase(
        std::remove_if(line_.begin(), line_.end(), [](const Waiter& w) { return !w.socket; }),
        line_.end());
    if (nextMs >= 0)
        waitCheck_.start(static_cast<int>(std::clamp<qint64>(nextMs, 1, hold_.maxWaitMs)));
}

bool RelayServer::Judge(Waiter& waiter, QStringList& held, qint64& nextMs) {
    CKassgateSocket* socket = waiter.socket;
    const qint64 waited = waiter.since.elapsed();
    const GuessBrake::Pause pause = brake_.PauseFor(socket->Address());
    if (pause.ms > 0) {
        // One attempt of an address is kept back until its pause ends; others go.
        if (pause.scope == GuessBrake::Scope::Address) {
            if (held.contains(socket->Address())) {
                Refuse(socket, QStringLiteral("waits after a wrong password"));
                return false;
            }
            held << socket->Address();
        } else if (!waiter.braked) {
            // Attempts held back by their network or by all wait their turn in line.
            waiter.braked = true;
            const bool network = pause.scope == GuessBrake::Scope::Network;
            const QString key = network ? GuessBrake::NetworkOf(socket->Address())
                                        : QStringLiteral("all addresses");
            const QString reason = network
                                       ? QStringLiteral("its network waits after a wrong password")
                                       : QStringLiteral("all wait after wrong passwords");
            if (const auto line = holds_.Note(key, socket->Peer(), reason))
                Event(*line);
            FlushRefusals();
        }
        if (waited >= hold_.maxWaitMs) {
            Refuse(socket, QStringLiteral("not judged in time after wrong passwords"));
            return false;
        }
        nextMs = std::min<qint64>(pause.ms, hold_.maxWaitMs - waited);
        return true;
    }
    const QByteArray bytes = socket->peek(qint64(PacketLoop::kBufferSize));
    const Admission admission =
        Admission::Of(std::string_view(bytes.constData(), std::size_t(bytes.size())), password_);
    switch (admission.verdict) {
    case Admission::Verdict::Passed:
        brake_.Passed(socket->Address());
        waiter.passed = true;
        Admit(*socket);
        return true;
    case Admission::Verdict::Refused:
        if (!admission.answer.empty())
            brake_.Failed(socket->Address());
        Refuse(socket,
               QString::fromLatin1(admission.reason.data(), qsizetype(admission.reason.size())),
               admission.answer);
        return false;
    case Admission::Verdict::Incomplete:
        break;
    }
    if (waited >= hold_.firstRequestMs) {
        Refuse(socket, QStringLiteral("no COP_REQUEST in time"));
        return false;
    }
    nextMs = hold_.firstRequestMs - waited;
    return true;
}

void RelayServer::TurnAway(Waiter& waiter) {
    CKassgateSocket* socket = waiter.socket;
    const QString holder = client_ ? client_->Address() : QString();
    const QByteArray bytes = socket->peek(qint64(PacketLoop::kBufferSize));
    const std::string_view packet =
        FirstPacket(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (packet.size() >= ecrlink::kHeaderSize) {
        const std::string answer = BusyAnswer(packet, holder.toStdString());
        socket->write(answer.data(), qint64(answer.size()));
        socket->flush();
    }
    CloseConnection(waiter.socket, QStringLiteral("busy: %1 keeps the register after %2 ms")
                                       .arg(client_ ? client_->Peer() : holder)
                                       .arg(waiter.since.elapsed()));
}

void RelayServer::Refuse(CKassgateSocket* socket, const QString& reason,
                         const std::string& answer) {
    NoteRefusal(*socket, reason);
    if (!answer.empty()) {
        socket->write(answer.data(), qint64(answer.size()));
        socket->flush();
        // Closed once the answer has gone, as a client's refusal is.
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        else
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

void RelayServer::NoteRefusal(const CKassgateSocket& socket, const QString& reason) {
    if (const auto line = refusals_.Note(socket.Address(), socket.Peer(), reason))
        Event(*line);
    FlushRefusals();
}

void RelayServer::FlushRefusals(bool all) {
    for (RefusalLog* log : {&refusals_, &holds_}) {
        for (const QString& line : log->Flush(all))
            Event(line);
    }
    std::optional<qint64> next = refusals_.NextFlushInMs();
    if (const auto holds = holds_.NextFlushInMs())
        next = next ? std::min(*next, *holds) : *holds;
    if (next)
        refusalFlush_.start(static_cast<int>(std::max<qint64>(*next, 1)));
    else
        refusalFlush_.stop();
}

void RelayServer::OnClientReceive() {
    // Bytes that come while the register works on a command wait for its end:
    // the loop below reads on then.
    if (commandRunning_)
        return;
    // Qt announces buffered bytes once: read in notification-sized chunks until none remain.
    const QPointer<CKassgateSocket> client = client_;
    while (client && client == client_ && client->bytesAvailable() > 0) {
        std::array<char, kReadSize> chunk;
        const qint64 got = client->read(chunk.data(), kReadSize);
        if (got < 0) {
            Report(Failure(kReceiveFailed));
            return;
        }
        if (got == 0)
            return;
        const std::size_t waiting = loop_.ReceiveCount() + std::size_t(got);
        std::vector<std::string> sends;
        {
            const QScopedValueRollback running(commandRunning_, true);
            sends = loop_.OnReceive(std::string_view(chunk.data(), std::size_t(got)));
        }
        // A whole request was taken (or bytes beyond a request's size dropped).
        if (loop_.ReceiveCount() < waiting)
            clientSpoke_ = true;
        // Idle counts from here: the register's answer, however long it took.
        lastActivity_.start();
        if (!client || client != client_) {
            LogCommands();
            return; // replaced while the ECR was answering: the answers have no reader
        }
        SendAnswers(*client, sends);
        LogCommands();
        if (const auto refusal = loop_.Refusal()) {
            brake_.Failed(client->Address());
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
    CheckLine(); // the link may have ended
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

void RelayServer::OnCommand(RelayedCommand command) {
    if (event_)
        commands_.push_back({client_ ? client_->Peer() : QString(), std::move(command)});
}

void RelayServer::LogCommands() {
    for (const auto& [peer, command] : std::exchange(commands_, {})) {
        QString line = QStringLiteral("command %1 CMD %2").arg(peer).arg(command.cmd);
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
