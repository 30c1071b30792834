// The headless program as a process, with a raw TCP client and the simulated ECR.
#include "sim/EcrDevice.h"
#include "tests/server/app/TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <memory>

using kassgate::test::FreeTcpPort;
using kassgate::test::PtyMaster;

namespace {

// Upper bound on each wait for the process or a socket.
constexpr int kWaitMs = 10000;

// One running kassgate --headless.
class Kassgate {
public:
    // --headless always comes first; start() does not wait for the process to be up.
    explicit Kassgate(QStringList args) {
        process_.setProgram(QStringLiteral(KASSGATE_PROGRAM));
        process_.setArguments(QStringList{"--headless"} + args);
        process_.start();
    }
    // A server still running, e.g. after a failed check, is killed so it does not keep its port
    // into later tests.
    ~Kassgate() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }

    // The first line on stdout, once it has come.
    QString WaitForLine() {
        // Waits until a whole line is buffered; on time-out it returns an empty string, which
        // fails the callers' startsWith checks.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(kWaitMs))
                return {};
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

// Sends one request and reads its whole answer (length byte plus that many bytes).
QByteArray Exchange(QTcpSocket& tool, const QByteArray& request) {
    // An answer is a length byte plus that many bytes; the length is read as unsigned char so that
    // values above 127 do not turn negative. Bytes already buffered are taken before waiting, and
    // a time-out returns the partial answer.
    tool.write(request);
    QByteArray answer;
    while (answer.isEmpty() || answer.size() < 1 + static_cast<unsigned char>(answer[0])) {
        if (!tool.bytesAvailable() && !tool.waitForReadyRead(kWaitMs))
            break;
        answer += tool.readAll();
    }
    return answer;
}

// The length byte counts the five header bytes plus text: Packet(5, 1) has body size 5 and is the
// 6 bytes checked byte for byte below; with a nine-byte text the length becomes 0x0E and the
// packet 15 bytes.
QByteArray Packet(unsigned char set, unsigned char cmd, const QByteArray& text = {},
                  unsigned char result = 0) {
    QByteArray body;
    body += char(set);
    body += char(cmd);
    body += char(0);      // N
    body += char(1);      // ECR number
    body += char(result); // RESULT
    body += text;
    return char(body.size()) + body;
}

// What the simulated register's own interpreter answers to a relayed row read.
QByteArray RegisterAnswer(const QByteArray& text) {
    // The expected answer comes from the simulated register's interpreter, so the test does not
    // hard-code a row's content.
    ecrsim::EcrDevice device(false);
    const std::string answer = device.Execute("\xFF\x89" + text.toStdString());
    return QByteArray::fromStdString(answer);
}

// Connects to the loopback address only, matching the servers started with --listen 127.0.0.1.
bool Connect(QTcpSocket& tool, quint16 port) {
    tool.connectToHost(QHostAddress::LocalHost, port);
    return tool.waitForConnected(kWaitMs);
}

} // namespace

class HeadlessTest : public QObject {
    Q_OBJECT
private slots:
    // One simulated server shared by the tests that follow; its first stdout line names the listen
    // address, the ECR device path and the default 38400 baud.
    void initTestCase() {
        port_ = FreeTcpPort();
        server_ = std::make_unique<Kassgate>(QStringList{"--simulate", "--listen", "127.0.0.1",
                                                         "--tcp-port", QString::number(port_)});
        const QString line = server_->WaitForLine();
        QVERIFY2(
            line.startsWith(QString("Kassgate listening on 127.0.0.1:%1, ECR on /dev/").arg(port_)),
            qPrintable(line));
        QVERIFY2(line.endsWith(" at 38400 baud"), qPrintable(line));
    }

    // SIGTERM from terminate() must end the server normally with code 0.
    void cleanupTestCase() {
        server_->Process().terminate();
        QVERIFY(server_->Process().waitForFinished(kWaitMs));
        QCOMPARE(server_->Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server_->Process().exitCode(), 0);
        server_.reset();
    }

    // Table 6 row 1 must give a data answer, starting with neither 'E' nor 'D'; table 99 gives an
    // 'E' answer, which the server relays with result 13 in the header.
    void AnswersThroughTheSimulatedRegister_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray row = RegisterAnswer("6;1;");
        QVERIFY(!row.isEmpty() && row[0] != 'E' && row[0] != 'D');
        const QByteArray unknownTable = RegisterAnswer("99;1;");
        QVERIFY(unknownTable.startsWith('E'));

        QTest::newRow("identification") << Packet(5, 1) << Packet(5, 1, "SRVQX700P");
        QTest::newRow("server identification")
            << Packet(255, 1) << Packet(255, 1, "KASGATAPI;v1.0.41.3;");
        QTest::newRow("echo") << Packet(5, 2) << Packet(5, 2);
        QTest::newRow("server echo") << Packet(255, 7) << Packet(255, 7);
        QTest::newRow("row read") << Packet(5, 9, "6;1;") << Packet(5, 9, row);
        QTest::newRow("register refuses")
            << Packet(5, 9, "99;1;") << Packet(5, 9, unknownTable, 13);
    }

    void AnswersThroughTheSimulatedRegister() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QTcpSocket tool;
        QVERIFY(Connect(tool, port_));
        QCOMPARE(Exchange(tool, request), answer);
    }

    // 0x19 is 25: five header bytes plus a 20-byte identification text, 26 bytes with the length
    // byte.
    void IdentificationIsByteForByte() {
        QTcpSocket tool;
        QVERIFY(Connect(tool, port_));
        QCOMPARE(Exchange(tool, QByteArray("\x05\x05\x01\x00\x01\x00", 6)),
                 QByteArray("\x0E\x05\x01\x00\x01\x00SRVQX700P", 15));
        QCOMPARE(Exchange(tool, QByteArray("\x05\xFF\x01\x00\x01\x00", 6)),
                 QByteArray("\x19\xFF\x01\x00\x01\x00KASGATAPI;v1.0.41.3;", 26));
    }

    // After the second client connects, the first is disconnected and gets no bytes; the state
    // check avoids waiting on a socket already closed, where waitForDisconnected would return
    // false.
    void SecondClientReplacesTheFirst() {
        QTcpSocket first;
        QVERIFY(Connect(first, port_));
        QCOMPARE(Exchange(first, Packet(5, 2)), Packet(5, 2));

        QTcpSocket second;
        QVERIFY(Connect(second, port_));
        QCOMPARE(Exchange(second, Packet(5, 3)), Packet(5, 3));
        if (first.state() != QAbstractSocket::UnconnectedState)
            QVERIFY(first.waitForDisconnected(kWaitMs));
        QCOMPARE(first.readAll(), QByteArray());
    }

    // The pseudo-terminal is opened but never answered, so the row read times out and comes back
    // as 7 bytes with result 0x0D and text "E".
    void DeadLineAnswersWithEcrError() {
        PtyMaster line; // nobody answers on it
        const quint16 port = FreeTcpPort();
        Kassgate server({"--listen", "127.0.0.1", "--tcp-port", QString::number(port), "--serial",
                         QString::fromStdString(line.SlavePath()), "--baud", "9600"});
        const QString listening = server.WaitForLine();
        QVERIFY2(
            listening.endsWith(QString("ECR on %1 at 9600 baud").arg(line.SlavePath().c_str())),
            qPrintable(listening));
        QTcpSocket tool;
        QVERIFY(Connect(tool, port));
        QCOMPARE(Exchange(tool, Packet(5, 9, "6;1;")), QByteArray("\x06\x05\x09\x00\x01\x0D"
                                                                  "E",
                                                                  7));
        // The server goes on serving after the time-out.
        QCOMPARE(Exchange(tool, Packet(5, 2)), Packet(5, 2));
    }

    void SignalsEndItCleanly_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    // With --sim-empty, the row read's answer text, at byte 6 after the length and five header
    // bytes, starts with 'D'. After the signal the server must exit normally with code 0, drop the
    // client and release its port, which a new listen on it proves.
    void SignalsEndItCleanly() {
        QFETCH(int, signalNumber);
        const quint16 port = FreeTcpPort();
        Kassgate server({"--simulate", "--sim-empty", "--tcp-port", QString::number(port)});
        QVERIFY(server.WaitForLine().startsWith("Kassgate listening on *:"));
        QTcpSocket tool;
        QVERIFY(Connect(tool, port));
        QCOMPARE(Exchange(tool, Packet(5, 9, "8;1;")).mid(6, 1), QByteArray("D"));

        QCOMPARE(::kill(static_cast<pid_t>(server.Process().processId()), signalNumber), 0);
        QVERIFY(server.Process().waitForFinished(kWaitMs));
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.Process().exitCode(), 0);
        if (tool.state() != QAbstractSocket::UnconnectedState)
            QVERIFY(tool.waitForDisconnected(kWaitMs));
        // The port is free again once the server has ended.
        QVERIFY(QTcpServer().listen(QHostAddress::Any, port));
    }

    void StartFailuresGoToStderr_data() {
        QTest::addColumn<bool>("takePort");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("message");
        QTest::newRow("TCP port taken")
            << true << QString() << "Unable to Listen on Tillora port,please try another port";
        QTest::newRow("no serial device") << false << "/dev/kassgate-test-no-such-device"
                                          << "Серийния порт не може да бъде отворен";
    }

    // A port taken by another listener (port 0 lets the system choose) or a serial device that
    // does not exist must end the server with a nonzero code, exactly one message on stderr and
    // nothing on stdout.
    void StartFailuresGoToStderr() {
        QFETCH(bool, takePort);
        QFETCH(QString, serial);
        QFETCH(QString, message);
        QTcpServer other;
        quint16 port = 0;
        if (takePort) {
            QVERIFY(other.listen(QHostAddress::Any, 0));
            port = other.serverPort();
        } else {
            port = FreeTcpPort();
        }
        QStringList args{"--tcp-port", QString::number(port)};
        args += serial.isEmpty() ? QStringList{"--simulate"} : QStringList{"--serial", serial};
        Kassgate server(args);
        QVERIFY(server.Process().waitForFinished(kWaitMs));
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QVERIFY(server.Process().exitCode() != 0);
        QCOMPARE(QString::fromUtf8(server.Process().readAllStandardError()).trimmed(), message);
        QCOMPARE(server.Process().readAllStandardOutput(), QByteArray());
        // Only a port this test did not hold itself must be free afterwards.
        if (!takePort)
            QVERIFY(QTcpServer().listen(QHostAddress::Any, port));
    }

private:
    // TCP port of the shared simulated server, chosen once in initTestCase.
    quint16 port_ = 0;
    std::unique_ptr<Kassgate> server_;
};

// Runs the tests with a core application and no display; the moc include is needed because
// HeadlessTest is declared with Q_OBJECT in this file.
QTEST_GUILESS_MAIN(HeadlessTest)
#include "HeadlessTest.moc"
