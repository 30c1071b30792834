/*
 * Runs a RelayServer end to end over TCP. A PtySimulator plays the register on a pseudo-terminal,
 * the server is given a transaction that runs EcrTransaction on that port, and a QTcpSocket client
 * exchanges encoded packets with the server. initTestCase must run first to wire the simulator,
 * port, server and client together. Each test then sends requests through Exchange and decodes the
 * answer. cleanupTestCase tears everything down in the reverse order and fails if the server
 * reported any message during the run.
 */
#include "common/Packet.h"
#include "server/dispatch/RelayServer.h"
#include "server/serial/EcrTransaction.h"
#include "server/serial/QtSerialDevice.h"
#include "sim/PtySimulator.h"
#include "tests/server/serial/SlowClock.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace ecrlink;

namespace {

// Builds an encoded packet for set and cmd carrying text; the other Packet fields are fixed, so
// the requests here differ only in set, cmd and text.
std::string Request(std::uint8_t set, std::uint8_t cmd, const std::string& text = {}) {
    return EncodePacket(Packet{set, cmd, 0, 1, 0, "", text});
}

// The returned transaction holds port by reference, so the port must outlive every use of it by
// the server.
kassgate::Transaction Over(ecrserial::ComPort& port) {
    return [&port](std::string_view request, std::string& answer, ecrserial::Status& status) {
        return ecrserial::EcrTransaction(port, request, answer, status);
    };
}

} // namespace

class RelayIntegrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const std::string path = sim_.Start();
        // The port opens on the path the simulator returned, and every request the server relays
        // goes through it.
        QCOMPARE(ecrserial::OpenComPort(port_, path, 38400), 0);
        server_.SetTransaction(Over(port_));
        server_.SetMessageHandler([this](const QString& m) { messages_ << m; });
        // Port 0 lets the system pick a free port; ServerPort gives the one actually bound, which
        // the client connects to.
        QVERIFY(server_.Listen(QHostAddress::LocalHost, 0));
        client_.connectToHost(QHostAddress::LocalHost, server_.ServerPort());
        QVERIFY(client_.waitForConnected(5000));
    }

    void cleanupTestCase() {
        client_.abort();
        server_.Close();
        ecrserial::CloseComPort(port_);
        sim_.Stop();
        // Any message handed to the handler at any point in the run fails the suite here.
        QVERIFY(messages_.isEmpty());
    }

    void identificationIsAnsweredByTheServer() {
        const auto answer = DecodePacket(Exchange(Request(kSetRpr, kCmdCopRequest)));
        QVERIFY(answer);
        QCOMPARE(answer->Text, std::string("SRVQX700P"));
    }

    void rowsTravelToTheRegisterAndBack() {
        const std::string line = "1;     DEMO SHOP     ;";
        // The text sent is "6;1;" followed by line without its leading "1;", so reading row "6;1;"
        // must return "6;" followed by the whole of line.
        auto answer =
            DecodePacket(Exchange(Request(kSetRpr, kCmdWriteRow, "6;1;" + line.substr(2))));
        QVERIFY(answer);
        QCOMPARE(int(answer->Result), 0);

        answer = DecodePacket(Exchange(Request(kSetRpr, kCmdReadRow, "6;1;")));
        QVERIFY(answer);
        QCOMPARE(int(answer->Result), 0);
        QCOMPARE(answer->Text, "6;" + line);
    }

    void registerRefusalComesBackAsResult13() {
        const auto answer = DecodePacket(Exchange(Request(kSetRpr, kCmdReadRow, "99;1;")));
        QVERIFY(answer);
        QCOMPARE(int(answer->Result), int(kResultEcrError));
        // Besides the result, the text must start with 'E' and hold at least one more character.
        QVERIFY(answer->Text.size() > 1);
        QCOMPARE(answer->Text[0], 'E');
    }

    void deadLineGivesResult13WithE() {
        // A terminal that nobody answers: the transaction times out.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QCOMPARE(grantpt(master), 0);
        QCOMPARE(unlockpt(master), 0);
        // Nothing ever reads or writes the master side, so a request sent on this slave gets no
        // answer.
        ecrserial::ComPort dead;
        QCOMPARE(ecrserial::OpenComPort(dead, ptsname(master), 38400), 0);
        server_.SetTransaction(Over(dead));
        // The raw wire bytes are compared rather than a decoded packet; by Exchange's length rule,
        // the first byte 6 means six more follow, seven in all.
        const std::string wire = Exchange(Request(kSetRpr, kCmdReadRow, "6;1;"));
        // This is restored before dead is closed and destroyed, since the transaction built by
        // Over keeps a reference to it.
        server_.SetTransaction(Over(port_));
        ecrserial::CloseComPort(dead);
        ::close(master);
        const std::string expected{'\x06', '\x05', '\x09', '\x00', '\x01', '\x0D', 'E'};
        QCOMPARE(wire, expected);
    }

private:
    // Sends one request and waits for one whole answer packet.
    std::string Exchange(const std::string& request) {
        client_.write(request.data(), qint64(request.size()));
        std::string got;
        QSignalSpy ready(&client_, &QTcpSocket::readyRead);
        // The first byte counts the bytes after it, so reading stops once got holds got[0] + 1
        // bytes; for a first byte of 6 that is 7.
        while (got.empty() || got.size() < std::size_t(static_cast<unsigned char>(got[0])) + 1) {
            // Bytes already buffered are read without waiting for a signal; if none are buffered
            // and no readyRead comes within 5000 ms, whatever was read so far is returned.
            if (client_.bytesAvailable() == 0 && !ready.wait(5000))
                break;
            got += client_.readAll().toStdString();
        }
        return got;
    }

    ecrsim::PtySimulator sim_{ecrsim::Options{}};
    // The register's thread may be slow to get the processor; only the dead line
    // below is meant to time out.
    ecrserial::test::SlowClock slowClock_;
    // slowClock_ is declared before port_ because port_ is built on it, and members are built in
    // declaration order.
    ecrserial::ComPort port_{slowClock_};
    kassgate::RelayServer server_;
    QTcpSocket client_;
    QStringList messages_;
};

QTEST_GUILESS_MAIN(RelayIntegrationTest)
#include "RelayIntegrationTest.moc"
