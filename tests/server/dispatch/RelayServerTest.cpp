#include "server/dispatch/RelayServer.h"
#include "server/dispatch/AllowList.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kassgate::AllowList;
using kassgate::LinkHold;
using kassgate::RelayServer;

namespace {

constexpr int kWaitMs = 10000;

QByteArray Bytes(std::initializer_list<int> b) {
    QByteArray s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

const QByteArray kDisc = Bytes({5, 5, 2, 0, 7, 0});
const QByteArray kCopRequest = Bytes({5, 5, 1, 0, 7, 0});
const QByteArray kServerName = Bytes({14, 5, 1, 0, 7, 0}) + "SRVQX700P";
const QByteArray kRead = Bytes({9, 5, 9, 0, 7, 0}) + "6;1;";
const QByteArray kReadAnswer = Bytes({11, 5, 9, 0, 7, 0}) + "1;ABC;";
const QByteArray kRight = Bytes({11, 5, 1, 0, 7, 0}) + "s3cret";
const QByteArray kGuess = Bytes({10, 5, 1, 0, 7, 0}) + "guess";
const QByteArray kRefused = Bytes({5, 5, 1, 0, 7, 8});
const QByteArray kBusy = Bytes({20, 5, 1, 0, 7, 2}) + "BUSY;127.0.0.1;";

// Connects a tool, from 127.0.0.1 or the loopback address given. The handshake
// completes in the kernel; the server takes the connection when the event loop
// next runs.
std::unique_ptr<QTcpSocket> ConnectTool(quint16 port, const QString& from = {}) {
    auto tool = std::make_unique<QTcpSocket>();
    if (!from.isEmpty() && !tool->bind(QHostAddress(from)))
        return nullptr;
    tool->connectToHost(QHostAddress::LocalHost, port);
    if (!tool->waitForConnected(kWaitMs))
        return nullptr;
    return tool;
}

void Send(QTcpSocket& tool, const QByteArray& bytes) {
    tool.write(bytes);
    tool.waitForBytesWritten(kWaitMs);
}

// Runs the event loop until `size` bytes have come (or nothing more comes).
QByteArray ReadAnswer(QTcpSocket& tool, qsizetype size) {
    QSignalSpy arrived(&tool, &QIODevice::readyRead);
    QByteArray got = tool.read(size);
    while (got.size() < size && arrived.wait(kWaitMs))
        got += tool.read(size - got.size());
    return got;
}

bool WaitUntilDisconnected(QTcpSocket& socket, QSignalSpy& disconnected) {
    return socket.state() == QAbstractSocket::UnconnectedState || disconnected.wait(kWaitMs);
}

} // namespace

class RelayServerTest : public QObject {
    Q_OBJECT

private:
    // A first tool that has opened its link, and a second one that asks to open its own.
    void OneToolInALinkAndOneComing(std::unique_ptr<QTcpSocket>& first,
                                    std::unique_ptr<QTcpSocket>& second) {
        first = ConnectTool(Port());
        QVERIFY(first);
        Send(*first, kCopRequest);
        QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        second = ConnectTool(Port());
        QVERIFY(second);
        Send(*second, kCopRequest);
    }

    std::vector<std::string> ecrRequests_;
    QStringList messages_;
    QStringList events_;
    std::string ecrAnswer_;
    std::unique_ptr<RelayServer> server_;

    quint16 Port() const { return server_->ServerPort(); }

private slots:
    void init() {
        ecrRequests_.clear();
        messages_.clear();
        ecrAnswer_ = "1;ABC;";
        server_ = std::make_unique<RelayServer>(
            [this](std::string_view request, std::string& answer, ecrserial::Status& status) {
                ecrRequests_.emplace_back(request);
                answer = ecrAnswer_;
                status.fill(0x80);
                return 0;
            });
        server_->SetMessageHandler([this](const QString& text) { messages_ << text; });
        server_->SetEventHandler([this](const QString& line) { events_ << line; });
        events_.clear();
        QVERIFY(server_->Listen(QHostAddress::LocalHost, 0));
        QVERIFY(server_->IsListening());
    }

    void cleanup() {
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        server_.reset();
    }

    void answersIdentificationAndRelays() {
        auto tool = ConnectTool(Port());
        QVERIFY(tool);
        Send(*tool, Bytes({5, 5, 1, 0, 7, 0}));
        QCOMPARE(ReadAnswer(*tool, 15), Bytes({14, 5, 1, 0, 7, 0}) + "SRVQX700P");

        Send(*tool, Bytes({9, 5, 9, 0, 7, 0}) + "6;1;");
        QCOMPARE(ReadAnswer(*tool, 12), Bytes({11, 5, 9, 0, 7, 0}) + "1;ABC;");
        QCOMPARE(ecrRequests_, std::vector<std::string>{"\xFF\x89"
                                                        "6;1;"});
    }

    void readsEverythingQtHasBuffered() {
        // One notification brings 1030 bytes: the first 1024 overflow the receive
        // buffer and are dropped, the last six are a request of their own.
        auto tool = ConnectTool(Port());
        QVERIFY(tool);
        Send(*tool, QByteArray(1024, 'j') + kDisc);
        QCOMPARE(ReadAnswer(*tool, 6), kDisc);
    }

    void newestConnectionWins() {
        auto first = ConnectTool(Port());
        QVERIFY(first);
        Send(*first, kDisc);
        QCOMPARE(ReadAnswer(*first, 6), kDisc);

        // The first tool leaves half a request behind on the server.
        QSignalSpy serverRead(server_->Client(), &QIODevice::readyRead);
        Send(*first, kDisc.left(3));
        QVERIFY(serverRead.wait(kWaitMs));

        QSignalSpy firstClosed(first.get(), &QAbstractSocket::disconnected);
        auto second = ConnectTool(Port());
        QVERIFY(second);
        Send(*second, kDisc);
        QCOMPARE(ReadAnswer(*second, 6), kDisc);
        QVERIFY(WaitUntilDisconnected(*first, firstClosed));
    }

    void keepsAToolThatLeftUntilTheNextOne() {
        auto tool = ConnectTool(Port());
        QVERIFY(tool);
        Send(*tool, kDisc);
        QCOMPARE(ReadAnswer(*tool, 6), kDisc);

        QTcpSocket* client = server_->Client();
        QSignalSpy left(client, &QAbstractSocket::disconnected);
        tool->disconnectFromHost();
        QVERIFY(WaitUntilDisconnected(*client, left));
        QCOMPARE(server_->Client(), client);
        QVERIFY(server_->IsListening());

        auto next = ConnectTool(Port());
        QVERIFY(next);
        Send(*next, kDisc);
        QCOMPARE(ReadAnswer(*next, 6), kDisc);
        QVERIFY(server_->Client() != client);
    }

    void closeFreesThePortAtOnce() {
        const quint16 port = Port();
        auto tool = ConnectTool(port);
        QVERIFY(tool);
        Send(*tool, kDisc);
        QCOMPARE(ReadAnswer(*tool, 6), kDisc);

        QSignalSpy closed(tool.get(), &QAbstractSocket::disconnected);
        server_->Close();
        QVERIFY(!server_->IsListening());
        QCOMPARE(server_->Client(), nullptr);

        // No event loop has run since Close: the port must already be free.
        QTcpServer other;
        QVERIFY2(other.listen(QHostAddress::LocalHost, port), qPrintable(other.errorString()));
        other.close();
        QVERIFY(server_->Listen(QHostAddress::LocalHost, port));

        QVERIFY(WaitUntilDisconnected(*tool, closed));
    }

    void refusesAPortInUse() {
        RelayServer second;
        QVERIFY(!second.Listen(QHostAddress::LocalHost, Port()));
        QVERIFY(!second.IsListening());
        QVERIFY(!second.ListenError().isEmpty());
        QVERIFY(server_->IsListening());
    }

    void allowListMatches_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("empty takes all") << ""
                                         << "203.0.113.9" << true;
        QTest::newRow("one address") << "10.0.0.5"
                                     << "10.0.0.5" << true;
        QTest::newRow("another address") << "10.0.0.5"
                                         << "10.0.0.6" << false;
        QTest::newRow("in a range") << "192.168.1.0/24"
                                    << "192.168.1.200" << true;
        QTest::newRow("outside a range") << "192.168.1.0/24"
                                         << "192.168.2.1" << false;
        QTest::newRow("IPv4 client on an IPv6 socket") << "127.0.0.0/8"
                                                       << "::ffff:127.0.0.1" << true;
        QTest::newRow("IPv6 range") << "fd00::/8, ::1"
                                    << "fd12::34" << true;
        QTest::newRow("IPv6 loopback") << "fd00::/8 ::1"
                                       << "::1" << true;
        QTest::newRow("IPv6 outside") << "fd00::/8"
                                      << "2001:db8::1" << false;
        QTest::newRow("IPv4 list, IPv6 client") << "0.0.0.0/0"
                                                << "2001:db8::1" << false;
        // "::" is no IPv4 address, though Qt counts it as one mapped.
        QTest::newRow("every IPv6 address") << "::/0"
                                            << "2001:db8::1" << true;
        QTest::newRow("every IPv6 address, IPv4 client") << "::/0"
                                                         << "10.0.0.1" << false;
        QTest::newRow("a range that masks to ::") << "fd::/8"
                                                  << "fd::1" << true;
    }

    void allowListMatches() {
        QFETCH(QString, list);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        const auto parsed = AllowList::Parse(list);
        QVERIFY(parsed);
        QCOMPARE(parsed->Allows(QHostAddress(address)), allowed);
    }

    void allowListRefusesWhatIsNoAddress() {
        for (const char* text :
             {"10.0.0.300", "10.0.0.0/33", "fd00::/129", "shop-pc", "10.0.0.0/"}) {
            QString error;
            QVERIFY2(!AllowList::Parse(text, &error), text);
            QVERIFY(error.contains(QString::fromLatin1(text).split('/').front()));
        }
    }

    // A connection from an address not on the list is closed before a byte is read.
    void connectionFromElsewhereIsClosedAtOnce() {
        server_->SetAllowList(*AllowList::Parse("192.0.2.0/24,2001:db8::/32"));
        auto tool = ConnectTool(Port());
        QVERIFY(tool);
        const QString peer = "127.0.0.1:" + QString::number(tool->localPort());
        QSignalSpy closed(tool.get(), &QAbstractSocket::disconnected);
        Send(*tool, kCopRequest);
        QVERIFY(WaitUntilDisconnected(*tool, closed));
        QCOMPARE(tool->readAll(), QByteArray());
        QCOMPARE(server_->Client(), nullptr);
        QCOMPARE(events_.size(), 1);
        QCOMPARE(events_.front(), "refused " + peer + ": address not allowed");

        server_->SetAllowList(*AllowList::Parse("192.0.2.0/24 127.0.0.1"));
        auto allowed = ConnectTool(Port());
        QVERIFY(allowed);
        Send(*allowed, kCopRequest);
        QCOMPARE(ReadAnswer(*allowed, kServerName.size()), kServerName);
    }

    void passwordDecidesTheConnection_data() {
        QTest::addColumn<QByteArray>("requests");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<bool>("closed");
        const QByteArray right = Bytes({11, 5, 1, 0, 7, 0}) + "s3cret";
        QTest::newRow("right") << right + kRead << kServerName + kReadAnswer << false;
        QTest::newRow("wrong") << Bytes({10, 5, 1, 0, 7, 0}) + "guess" + kRead
                               << Bytes({5, 5, 1, 0, 7, 8}) << true;
        QTest::newRow("missing") << kCopRequest << Bytes({5, 5, 1, 0, 7, 8}) << true;
        QTest::newRow("command first") << kRead + right << Bytes({5, 5, 9, 0, 7, 8}) << true;
    }

    void passwordDecidesTheConnection() {
        QFETCH(QByteArray, requests);
        QFETCH(QByteArray, answers);
        QFETCH(bool, closed);
        server_->SetPassword("s3cret");
        auto tool = ConnectTool(Port());
        QVERIFY(tool);
        QSignalSpy disconnected(tool.get(), &QAbstractSocket::disconnected);
        Send(*tool, requests);
        QCOMPARE(ReadAnswer(*tool, answers.size()), answers);
        if (closed) {
            QVERIFY(WaitUntilDisconnected(*tool, disconnected));
            QVERIFY2(
                events_.filter(QRegularExpression("^(close 127.0.0.1:\\d+: )?refused")).size() == 1,
                qPrintable(events_.join('\n')));
        } else {
            QCOMPARE(tool->state(), QAbstractSocket::ConnectedState);
        }
        QCOMPARE(ecrRequests_.size(), std::size_t(closed ? 0 : 1));
    }

    // A second tool does not cut the first one's link: it waits until COP_DISC,
    // then it is served and the first connection is closed.
    void aToolInsideALinkKeepsTheNextWaiting() {
        std::unique_ptr<QTcpSocket> first, second;
        OneToolInALinkAndOneComing(first, second);
        QVERIFY(first && second);
        QTRY_VERIFY_WITH_TIMEOUT(server_->Waiting() != nullptr, kWaitMs);

        // Answered: the server still serves the first tool.
        Send(*first, kRead);
        QCOMPARE(ReadAnswer(*first, kReadAnswer.size()), kReadAnswer);
        QCOMPARE(second->bytesAvailable(), 0);

        QSignalSpy firstClosed(first.get(), &QAbstractSocket::disconnected);
        Send(*first, kDisc);
        QCOMPARE(ReadAnswer(*first, kDisc.size()), kDisc);
        QCOMPARE(ReadAnswer(*second, kServerName.size()), kServerName);
        QVERIFY(WaitUntilDisconnected(*first, firstClosed));
        QCOMPARE(server_->Waiting(), nullptr);
    }

    // The wait rule alone: a tool inside its link keeps the register while the
    // register answered it within idleMs; a newcomer that has waited maxWaitMs for
    // it is turned away; one behind another newcomer waits for that one.
    void waitRule_data() {
        QTest::addColumn<bool>("inLink");
        QTest::addColumn<int>("sinceAnswerMs");
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<bool>("firstInLine");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("turn");
        QTest::addColumn<int>("nextInMs");
        const int wait = int(kassgate::Turn::Wait), serve = int(kassgate::Turn::Serve),
                  busy = int(kassgate::Turn::Busy);
        // idleMs 5000, maxWaitMs 10000
        QTest::newRow("no link") << false << 0 << 0 << true << false << serve << 10000;
        QTest::newRow("no link, behind another")
            << false << 0 << 0 << false << false << wait << 10000;
        QTest::newRow("in a link, answered just now")
            << true << 0 << 0 << true << false << wait << 5000;
        QTest::newRow("in a link, long command just answered")
            << true << 0 << 9000 << true << false << wait << 1000;
        QTest::newRow("in a link, idle") << true << 5000 << 3000 << true << false << serve << 7000;
        QTest::newRow("in a link, idle, behind another")
            << true << 6000 << 0 << false << false << wait << 10000;
        QTest::newRow("in a link, waited too long")
            << true << 100 << 10000 << true << false << busy << 1;
        QTest::newRow("in a link, behind another, waited too long")
            << true << 100 << 12000 << false << false << busy << 1;
        // The register works on a command: its tool keeps it, whether in a link
        // or not and however long ago the last answer came, until the wait is over.
        QTest::newRow("command running, no link")
            << false << 0 << 0 << true << true << wait << 10000;
        QTest::newRow("command running, long since the last answer")
            << true << 7000 << 2000 << true << true << wait << 8000;
        QTest::newRow("command running, waited too long")
            << false << 7000 << 10000 << true << true << busy << 1;
    }

    void waitRule() {
        QFETCH(bool, inLink);
        QFETCH(int, sinceAnswerMs);
        QFETCH(int, waitedMs);
        QFETCH(bool, firstInLine);
        QFETCH(bool, running);
        QFETCH(int, turn);
        QFETCH(int, nextInMs);
        const kassgate::TurnState state{inLink, sinceAnswerMs, waitedMs, firstInLine, running};
        QCOMPARE(int(kassgate::NextTurn(LinkHold{}, state)), turn);
        QCOMPARE(kassgate::NextTurnInMs(LinkHold{}, state), qint64(nextInMs));
    }

    // The same rule on the wire: a tool that stays in its link without a word for
    // idleMs, or leaves, loses to the newcomer; one that keeps talking for longer
    // than maxWaitMs keeps the register, and the newcomer hears who has it.
    void theWaitEnds_data() {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("maxWaitMs");
        QTest::addColumn<bool>("firstLeaves");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray busy = Bytes({20, 5, 1, 0, 7, 2}) + "BUSY;127.0.0.1;";
        QTest::newRow("idle client") << 50 << 3600000 << false << kServerName;
        QTest::newRow("longest wait") << 3600000 << 50 << false << busy;
        QTest::newRow("client leaves") << 3600000 << 3600000 << true << kServerName;
    }

    void theWaitEnds() {
        QFETCH(int, idleMs);
        QFETCH(int, maxWaitMs);
        QFETCH(bool, firstLeaves);
        QFETCH(QByteArray, answer);
        server_->SetLinkHold(LinkHold{idleMs, maxWaitMs});
        std::unique_ptr<QTcpSocket> first, second;
        OneToolInALinkAndOneComing(first, second);
        QVERIFY(first && second);
        if (firstLeaves) {
            QTRY_VERIFY_WITH_TIMEOUT(server_->Waiting() != nullptr, kWaitMs);
            first->disconnectFromHost();
        }
        QSignalSpy secondClosed(second.get(), &QAbstractSocket::disconnected);
        QCOMPARE(ReadAnswer(*second, answer.size()), answer);
        if (answer == kServerName)
            return;
        QVERIFY(WaitUntilDisconnected(*second, secondClosed));
        // The first tool was not disturbed.
        QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
        Send(*first, kRead);
        QCOMPARE(ReadAnswer(*first, kReadAnswer.size()), kReadAnswer);
        QCOMPARE(events_.filter(QRegularExpression("^close 127.0.0.1:\\d+: busy: ")).size(), 1);
    }

    // Two tools that connect at once: the first keeps the register from its
    // connection on, before its COP_REQUEST has come.
    void twoToolsConnectingAtOnceAreServedInTurn() {
        auto first = ConnectTool(Port());
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(server_->Client() != nullptr, kWaitMs);
        auto second = ConnectTool(Port());
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(server_->Waiting() != nullptr, kWaitMs);
        Send(*second, kCopRequest);
        Send(*first, kCopRequest);
        QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        Send(*first, kRead);
        QCOMPARE(ReadAnswer(*first, kReadAnswer.size()), kReadAnswer);
        QCOMPARE(second->bytesAvailable(), 0);
        Send(*first, kDisc);
        QCOMPARE(ReadAnswer(*first, kDisc.size()), kDisc);
        QCOMPARE(ReadAnswer(*second, kServerName.size()), kServerName);
    }

    // Newcomers are served one after the other, in the order they came.
    void newcomersAreServedInTurn() {
        std::unique_ptr<QTcpSocket> first, second;
        OneToolInALinkAndOneComing(first, second);
        QVERIFY(first && second);
        QTRY_VERIFY_WITH_TIMEOUT(server_->WaitingCount() == 1, kWaitMs);
        auto third = ConnectTool(Port());
        QVERIFY(third);
        Send(*third, kCopRequest);
        QTRY_VERIFY_WITH_TIMEOUT(server_->WaitingCount() == 2, kWaitMs);

        Send(*first, kDisc);
        QCOMPARE(ReadAnswer(*first, kDisc.size()), kDisc);
        QCOMPARE(ReadAnswer(*second, kServerName.size()), kServerName);
        QCOMPARE(server_->WaitingCount(), 1);
        QCOMPARE(third->bytesAvailable(), 0);
        Send(*second, kRead);
        QCOMPARE(ReadAnswer(*second, kReadAnswer.size()), kReadAnswer);
        Send(*second, kDisc);
        QCOMPARE(ReadAnswer(*second, kDisc.size()), kDisc);
        QCOMPARE(ReadAnswer(*third, kServerName.size()), kServerName);
        QCOMPARE(server_->WaitingCount(), 0);
    }

    // While the register works on a command (the serial line waits and lets the
    // server see to the rest), a newcomer that has waited its longest hears that
    // the register is busy: it does not wait for the command to end. Nobody takes
    // the register from the tool meanwhile, inside a link or not.
    void busyIsSaidWhileTheRegisterHoldsACommand_data() {
        QTest::addColumn<bool>("firstInLink");
        QTest::newRow("tool inside its link") << true;
        QTest::newRow("tool without a link") << false;
    }

    void busyIsSaidWhileTheRegisterHoldsACommand() {
        QFETCH(bool, firstInLink);
        server_->SetLinkHold(LinkHold{3600000, 200});
        auto first = ConnectTool(Port());
        QVERIFY(first);
        if (firstInLink) {
            Send(*first, kCopRequest);
            QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        }
        std::unique_ptr<QTcpSocket> second;
        QByteArray heard; // by the newcomer while the command ran
        server_->SetTransaction(
            [&](std::string_view, std::string& answer, ecrserial::Status& status) {
                // The register keeps the command until the newcomer has its answer.
                second = ConnectTool(Port());
                if (second) {
                    Send(*second, kCopRequest);
                    const QDeadlineTimer deadline(kWaitMs);
                    while (heard.size() < kBusy.size() && !deadline.hasExpired()) {
                        server_->WhileCommandRuns();
                        heard += second->read(kBusy.size() - heard.size());
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
                answer = "1;ABC;";
                status.fill(0x80);
                return 0;
            });
        Send(*first, kRead);
        QCOMPARE(ReadAnswer(*first, kReadAnswer.size()), kReadAnswer);
        QCOMPARE(heard, kBusy);
        QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(events_.filter(QRegularExpression("^close 127.0.0.1:\\d+: busy: ")).size(), 1);
        QVERIFY(events_.filter("replaced by").isEmpty());
    }

    // A connection that sends no whole request in time is closed, whether it
    // waits in line or has the register.
    void aSilentConnectionIsClosed_data() {
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QByteArray>("sends");
        QTest::newRow("served, nothing") << false << QByteArray();
        QTest::newRow("served, half a request") << false << kCopRequest.left(3);
        QTest::newRow("waiting, nothing") << true << QByteArray();
        QTest::newRow("waiting, half a request") << true << kCopRequest.left(3);
    }

    void aSilentConnectionIsClosed() {
        QFETCH(bool, waits);
        QFETCH(QByteArray, sends);
        server_->SetLinkHold(LinkHold{3600000, 3600000, 100});
        std::unique_ptr<QTcpSocket> first;
        if (waits) {
            first = ConnectTool(Port());
            QVERIFY(first);
            Send(*first, kCopRequest);
            QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        }
        auto silent = ConnectTool(Port());
        QVERIFY(silent);
        QSignalSpy closed(silent.get(), &QAbstractSocket::disconnected);
        if (!sends.isEmpty())
            Send(*silent, sends);
        QVERIFY(WaitUntilDisconnected(*silent, closed));
        QCOMPARE(silent->readAll(), QByteArray());
        QCOMPARE(events_.filter(QRegularExpression("^close 127.0.0.1:\\d+: no request in 100 ms$"))
                     .size(),
                 1);
        if (first) {
            Send(*first, kRead);
            QCOMPARE(ReadAnswer(*first, kReadAnswer.size()), kReadAnswer);
        }
    }

    // One address has no more than its share of the line; others still get in.
    void oneAddressWaitsWithAFewConnectionsAtMost() {
        server_->SetLinkHold(LinkHold{3600000, 3600000, 3600000});
        auto first = ConnectTool(Port());
        QVERIFY(first);
        Send(*first, kCopRequest);
        QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < RelayServer::kMaxWaitingPerAddress; ++i) {
            crowd.push_back(ConnectTool(Port(), "127.0.0.2"));
            QVERIFY(crowd.back());
            QTRY_COMPARE_WITH_TIMEOUT(server_->WaitingCount(), i + 1, kWaitMs);
        }
        auto more = ConnectTool(Port(), "127.0.0.2");
        QVERIFY(more);
        QSignalSpy closed(more.get(), &QAbstractSocket::disconnected);
        QVERIFY(WaitUntilDisconnected(*more, closed));
        QCOMPARE(
            events_
                .filter(QRegularExpression("^refused 127.0.0.2:\\d+: too many connections waiting "
                                           "from its address$"))
                .size(),
            1);
        auto other = ConnectTool(Port(), "127.0.0.3");
        QVERIFY(other);
        Send(*other, kCopRequest);
        QTRY_COMPARE_WITH_TIMEOUT(server_->WaitingCount(), RelayServer::kMaxWaitingPerAddress + 1,
                                  kWaitMs);
    }

    // A line full of connections that have said nothing: a tool with its request
    // takes the place of the oldest of them and is served ahead of the others.
    void aToolWithItsRequestGoesAheadOfSilentOnes_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("no password") << QByteArray();
        QTest::newRow("password") << QByteArray("s3cret");
    }

    void aToolWithItsRequestGoesAheadOfSilentOnes() {
        QFETCH(QByteArray, password);
        server_->SetLinkHold(LinkHold{3600000, 3600000, 3600000});
        server_->SetPassword(password.toStdString());
        const QByteArray request = password.isEmpty() ? kCopRequest : kRight;
        auto first = ConnectTool(Port());
        QVERIFY(first);
        Send(*first, request);
        QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < RelayServer::kMaxWaiting; ++i) {
            silent.push_back(ConnectTool(
                Port(), QString("127.0.0.%1").arg(2 + i / RelayServer::kMaxWaitingPerAddress)));
            QVERIFY(silent.back());
            QTRY_COMPARE_WITH_TIMEOUT(server_->WaitingCount(), i + 1, kWaitMs);
        }
        auto tool = ConnectTool(Port(), "127.0.0.99");
        QVERIFY(tool);
        Send(*tool, request);
        QTRY_COMPARE_WITH_TIMEOUT(server_->WaitingCount(), RelayServer::kMaxWaiting, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(silent.front()->state(), QAbstractSocket::UnconnectedState,
                                  kWaitMs);
        QCOMPARE(events_
                     .filter(QRegularExpression("^close 127.0.0.2:\\d+: silent, made way for "
                                                "127.0.0.99:\\d+$"))
                     .size(),
                 1);

        Send(*first, kDisc);
        QCOMPARE(ReadAnswer(*first, kDisc.size()), kDisc);
        QCOMPARE(ReadAnswer(*tool, kServerName.size()), kServerName);
        for (std::size_t i = 1; i < silent.size(); ++i)
            QCOMPARE(silent[i]->bytesAvailable(), 0);
    }

    // A register that takes longer than idleMs to answer does not make its tool
    // idle: the newcomer still waits when the answer comes.
    void idleCountsFromTheRegistersAnswer() {
        constexpr int kIdleMs = 100;
        server_->SetLinkHold(LinkHold{kIdleMs, 3600000});
        server_->SetTransaction(
            [](std::string_view, std::string& answer, ecrserial::Status& status) {
                // The register's own time for a long command (its SYN waits).
                std::this_thread::sleep_for(std::chrono::milliseconds(3 * kIdleMs));
                answer = "1;ABC;";
                status.fill(0x80);
                return 0;
            });
        std::unique_ptr<QTcpSocket> first, second;
        OneToolInALinkAndOneComing(first, second);
        QVERIFY(first && second);
        QTRY_VERIFY_WITH_TIMEOUT(server_->Waiting() != nullptr, kWaitMs);
        Send(*first, kRead);
        QCOMPARE(ReadAnswer(*first, kReadAnswer.size()), kReadAnswer);
        QVERIFY(server_->Waiting() != nullptr);
        QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
        Send(*first, kDisc);
        QCOMPARE(ReadAnswer(*first, kDisc.size()), kDisc);
        QCOMPARE(ReadAnswer(*second, kServerName.size()), kServerName);
    }

    // With a password, a newcomer that does not know it is refused at once and
    // disturbs nobody: neither a tool inside its link nor one that is idle.
    void anUnauthorisedNewcomerDisturbsNobody_data() {
        QTest::addColumn<bool>("firstInLink");
        QTest::newRow("first in its link") << true;
        QTest::newRow("first idle") << false;
    }

    void anUnauthorisedNewcomerDisturbsNobody() {
        QFETCH(bool, firstInLink);
        server_->SetPassword("s3cret");
        auto first = ConnectTool(Port());
        QVERIFY(first);
        const QByteArray right = Bytes({11, 5, 1, 0, 7, 0}) + "s3cret";
        Send(*first, right);
        QCOMPARE(ReadAnswer(*first, kServerName.size()), kServerName);
        if (!firstInLink) {
            Send(*first, kDisc);
            QCOMPARE(ReadAnswer(*first, kDisc.size()), kDisc);
        }
        auto guess = ConnectTool(Port());
        QVERIFY(guess);
        QSignalSpy guessClosed(guess.get(), &QAbstractSocket::disconnected);
        Send(*guess, Bytes({10, 5, 1, 0, 7, 0}) + "guess");
        QCOMPARE(ReadAnswer(*guess, 6), Bytes({5, 5, 1, 0, 7, 8}));
        QVERIFY(WaitUntilDisconnected(*guess, guessClosed));
        QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
        Send(*first, firstInLink ? kRead : right);
        const QByteArray expected = firstInLink ? kReadAnswer : kServerName;
        QCOMPARE(ReadAnswer(*first, expected.size()), expected);
    }

    // After a wrong password the address waits before its next attempt is looked
    // at, longer after each; meanwhile a further attempt of it is closed at once.
    void guessingWaitsAfterAWrongPassword() {
        qint64 now = 0;
        server_->SetClock([&now] { return now; });
        server_->SetPassword("s3cret");
        const QByteArray guess = Bytes({10, 5, 1, 0, 7, 0}) + "guess";
        const QByteArray refused = Bytes({5, 5, 1, 0, 7, 8});
        auto first = ConnectTool(Port());
        QVERIFY(first);
        Send(*first, guess);
        QCOMPARE(ReadAnswer(*first, 6), refused);

        auto second = ConnectTool(Port());
        QVERIFY(second);
        Send(*second, Bytes({11, 5, 1, 0, 7, 0}) + "s3cret");
        QTRY_VERIFY_WITH_TIMEOUT(server_->WaitingCount() == 1, kWaitMs);
        auto third = ConnectTool(Port());
        QVERIFY(third);
        QSignalSpy thirdClosed(third.get(), &QAbstractSocket::disconnected);
        Send(*third, guess);
        QVERIFY(WaitUntilDisconnected(*third, thirdClosed));
        QCOMPARE(third->readAll(), QByteArray());
        QCOMPARE(second->bytesAvailable(), 0); // still held back

        now += kassgate::GuessBrake::kFirstDelayMs;
        QCOMPARE(ReadAnswer(*second, kServerName.size()), kServerName);
        QCOMPARE(events_.filter("waits after a wrong password").size(), 1);
    }

    // Wrong passwords from one address make it wait longer each time; its
    // network waits as long, every other address a shorter while.
    void guessBrakeGrowsToItsLimit() {
        using Scope = kassgate::GuessBrake::Scope;
        qint64 now = 0;
        kassgate::GuessBrake brake([&now] { return now; });
        const QString a = "10.0.0.1";
        QCOMPARE(brake.WaitMs(a), 0);
        struct Step {
            qint64 address;
            qint64 all;
        };
        const Step steps[] = {{500, 100}, {1000, 200}, {2000, 400}, {4000, 800}, {4000, 1000}};
        for (const Step& step : steps) {
            brake.Failed(a);
            QCOMPARE(brake.PauseFor(a).ms, step.address);
            QCOMPARE(int(brake.PauseFor(a).scope), int(Scope::Address));
            QCOMPARE(brake.PauseFor("10.0.0.200").ms, step.address);
            QCOMPARE(int(brake.PauseFor("10.0.0.200").scope), int(Scope::Network));
            QCOMPARE(brake.PauseFor("10.0.1.1").ms, step.all);
            QCOMPARE(int(brake.PauseFor("10.0.1.1").scope), int(Scope::All));
            now += step.address;
            QCOMPARE(brake.WaitMs(a), 0);
            QCOMPARE(brake.WaitMs("10.0.0.200"), 0);
        }
        now += kassgate::GuessBrake::kForgetMs;
        brake.Failed(a);
        QCOMPARE(brake.WaitMs(a), 500); // a wrong password long after starts afresh
        brake.Passed(a);
        // The address is forgiven; its network and all others are not.
        QCOMPARE(brake.PauseFor(a).ms, 500);
        QCOMPARE(int(brake.PauseFor(a).scope), int(Scope::Network));
    }

    void guessBrakeCountsNetworks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("network");
        QTest::newRow("IPv4") << "192.168.1.77"
                              << "192.168.1.0/24";
        QTest::newRow("IPv6") << "2001:db8:1:2:3:4:5:6"
                              << "2001:db8:1:2::/64";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::/64";
    }

    void guessBrakeCountsNetworks() {
        QFETCH(QString, address);
        QFETCH(QString, network);
        QCOMPARE(kassgate::GuessBrake::NetworkOf(address), network);
    }

    // Guesses from ever new addresses: one of the same network waits for the
    // network's pause, one from elsewhere for the shorter pause of all; both wait
    // in line, are logged once, and are judged in turn.
    void guessingFromManyAddressesIsSlowToo() {
        qint64 now = 0;
        server_->SetClock([&now] { return now; });
        server_->SetPassword("s3cret");
        auto first = ConnectTool(Port(), "127.0.1.1");
        QVERIFY(first);
        Send(*first, kGuess);
        QCOMPARE(ReadAnswer(*first, kRefused.size()), kRefused);

        auto neighbour = ConnectTool(Port(), "127.0.1.2");
        QVERIFY(neighbour);
        Send(*neighbour, kRight);
        auto stranger = ConnectTool(Port(), "127.0.2.1");
        QVERIFY(stranger);
        Send(*stranger, kGuess);
        QTRY_COMPARE_WITH_TIMEOUT(events_.filter(QRegularExpression("^held ")).size(), 2, kWaitMs);
        QCOMPARE(events_
                     .filter(QRegularExpression("^held 127.0.1.2:\\d+: its network waits after "
                                                "a wrong password$"))
                     .size(),
                 1);
        QCOMPARE(
            events_
                .filter(QRegularExpression("^held 127.0.2.1:\\d+: all wait after wrong passwords$"))
                .size(),
            1);
        QCOMPARE(server_->WaitingCount(), 2);

        now += kassgate::GuessBrake::kAllFirstDelayMs; // the stranger's turn, not the neighbour's
        QCOMPARE(ReadAnswer(*stranger, kRefused.size()), kRefused);
        QCOMPARE(neighbour->bytesAvailable(), 0);
        now += kassgate::GuessBrake::kFirstDelayMs;
        QCOMPARE(ReadAnswer(*neighbour, kServerName.size()), kServerName);
    }

    // Refusals of one address: the first is told, the rest counted into one line.
    void refusalsAreCountedIntoOneLine() {
        qint64 now = 0;
        kassgate::RefusalLog log([&now] { return now; }, 1000);
        QCOMPARE(log.Note("10.0.0.1", "10.0.0.1:5000", "wrong password"),
                 std::optional<QString>("refused 10.0.0.1:5000: wrong password"));
        for (int i = 0; i < 41; ++i) {
            now += 10;
            QCOMPARE(log.Note("10.0.0.1", "10.0.0.1:5001", "wrong password"), std::nullopt);
        }
        QVERIFY(log.Note("10.0.0.2", "10.0.0.2:5000", "wrong password"));
        QVERIFY(log.Note("10.0.0.1", "10.0.0.1:5002", "address not allowed"));
        QCOMPARE(log.Flush(), QStringList());
        QCOMPARE(log.NextFlushInMs(), std::optional<qint64>(590));
        now = 1000;
        QCOMPARE(log.Flush(),
                 QStringList{"refused 10.0.0.1: wrong password, 41 more times in 1 s"});
        QCOMPARE(log.Flush(true), QStringList()); // the others were refused once
        QCOMPARE(log.NextFlushInMs(), std::nullopt);
        QVERIFY(log.Note("10.0.0.1", "10.0.0.1:5003", "wrong password")); // a new window

        // Past the bound, new addresses are counted together.
        for (int i = 0; i < kassgate::RefusalLog::kMaxWindows + 10; ++i)
            log.Note(QString("fd00::%1").arg(i, 0, 16), "[fd00::]:1", "address not allowed");
        now += 1000;
        QCOMPARE(log.Flush(), QStringList{"refused other addresses: address not allowed, 10 more "
                                          "times in 1 s"});
    }

    // A client that sends request after request and reads none of the answers is
    // closed once they pass the bound; they never pile up beyond it.
    void aClientThatNeverReadsIsClosed() {
        ecrAnswer_ = std::string(200, 'a');
        // A plain socket with a small receive buffer, so that the answers stay
        // with the server.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QTRY_VERIFY_WITH_TIMEOUT(server_->Client() != nullptr, kWaitMs);

        QByteArray burst; // 25 requests of 10 bytes, within the server's 256
        for (int i = 0; i < 25; ++i)
            burst += kRead;
        qint64 mostUnsent = 0;
        constexpr int kMaxBursts = 20000; // 100 MB of answers
        int bursts = 0;
        for (; bursts < kMaxBursts; ++bursts) {
            if (::send(fd, burst.constData(), std::size_t(burst.size()), MSG_NOSIGNAL) !=
                burst.size())
                break;
            // The next burst goes once the server has relayed this one, or has
            // closed the connection.
            const std::size_t relayed = ecrRequests_.size() + 25;
            while (ecrRequests_.size() < relayed && server_->Client())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!server_->Client())
                break;
            mostUnsent = std::max(mostUnsent, server_->Client()->bytesToWrite());
        }
        ::close(fd);
        QVERIFY2(bursts < kMaxBursts, "the server never closed the connection");
        QVERIFY(mostUnsent <= RelayServer::kMaxUnsentBytes);
        QCOMPARE(events_.filter("answers not read").size(), 1);

        auto next = ConnectTool(Port());
        QVERIFY(next);
        Send(*next, kCopRequest);
        QCOMPARE(ReadAnswer(*next, kServerName.size()), kServerName);
    }
};

QTEST_GUILESS_MAIN(RelayServerTest)
#include "RelayServerTest.moc"
