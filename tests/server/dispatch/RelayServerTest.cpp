#include "server/dispatch/RelayServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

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

// Connects a tool. The handshake completes in the kernel; the server takes the
// connection when the event loop next runs.
std::unique_ptr<QTcpSocket> ConnectTool(quint16 port) {
    auto tool = std::make_unique<QTcpSocket>();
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
    std::vector<std::string> ecrRequests_;
    QStringList messages_;
    std::unique_ptr<RelayServer> server_;

    quint16 Port() const { return server_->ServerPort(); }

private slots:
    void init() {
        ecrRequests_.clear();
        messages_.clear();
        server_ = std::make_unique<RelayServer>(
            [this](std::string_view request, std::string& answer, ecrserial::Status& status) {
                ecrRequests_.emplace_back(request);
                answer = "1;ABC;";
                status.fill(0x80);
                return 0;
            });
        server_->SetMessageHandler([this](const QString& text) { messages_ << text; });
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
};

QTEST_GUILESS_MAIN(RelayServerTest)
#include "RelayServerTest.moc"
