/*
 * Drives the server's dialog through Qt Test by filling fields and pressing buttons and keys, then
 * checks the widgets, the collected messages, the log pane and live sockets. Each slot builds a
 * Fixture, whose message sink gathers messages into a list so that nothing is shown. Tests that
 * start the server point it at the slave side of a PtyMaster and at a port from FreeTcpPort, then
 * talk to it with a QTcpSocket. Start, Stop and ending the dialog are judged by what they leave
 * behind: the buttons' state, whether the TCP port can be bound again, and whether the tool's
 * connection closes.
 */
#include "server/app/KassgateDlg.h"
#include "server/app/PortCommands.h"
#include "server/app/ServerRunner.h"
#include "tests/server/app/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <termios.h>

using kassgate::CKassgateDlg;
using kassgate::test::FreeTcpPort;
using kassgate::test::PtyMaster;

namespace {

// The dialog with its messages collected instead of shown.
struct Fixture {
    Fixture() {
        // The sink replaces the dialog's own way of showing a message, so each test can compare
        // the exact texts and the run never blocks on a message box.
        dialog.SetMessageSink([this](const QString& message) { messages << message; });
    }
    // Fills the fields and presses Start.
    void Start(quint16 port, const std::string& serial) {
        // The port goes in as text, so Start parses and checks it exactly as it would a typed
        // value.
        dialog.ServerPortEdit()->setText(QString::number(port));
        dialog.SerialPortEdit()->setText(QString::fromStdString(serial));
        // A real click, rather than a direct call, exercises the button's connection to the start
        // handler.
        QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    }
    bool ButtonsShowStopped() const {
        // Shows the stopped state: only Start can be pressed. Tests check it after Stop and after
        // each refused Start.
        return dialog.StartButton()->isEnabled() && !dialog.StopButton()->isEnabled();
    }

    // This is default-constructed, so it carries the defaults that
    // FreshStateShowsDefaultsAndAllowsOnlyStart expects: port 4999, serial "1" and 38400 baud.
    CKassgateDlg dialog;
    QStringList messages;
};

// Binds the port on every address and frees it again when the local server goes out of scope. A
// true result after Stop shows the dialog has released its listener.
bool PortIsFree(quint16 port) {
    QTcpServer server;
    return server.listen(QHostAddress::Any, port);
}

} // namespace

class KassgateDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the dialog as it is first built: the default field values, the full baud list in
    // order, the button captions with their mnemonics, and a single About action that appears both
    // in the context menu and in the Help menu.
    void FreshStateShowsDefaultsAndAllowsOnlyStart() {
        Fixture f;
        QCOMPARE(f.dialog.windowTitle(), QString("Kassgate"));
        QCOMPARE(f.dialog.ServerPortEdit()->text(), QString("4999"));
        QCOMPARE(f.dialog.SerialPortEdit()->text(), QString("1"));
        QCOMPARE(f.dialog.BaudCombo()->currentText(), QString("38400"));
        QStringList rates;
        for (int i = 0; i < f.dialog.BaudCombo()->count(); ++i)
            rates << f.dialog.BaudCombo()->itemText(i);
        // The order matters: StartServesAndStopClosesEverything picks index 2 and expects 9600.
        QCOMPARE(rates, QStringList({"2400", "4800", "9600", "14400", "19200", "28800", "38400",
                                     "57600", "115200"}));
        QVERIFY(f.ButtonsShowStopped());
        QVERIFY(f.dialog.ExitButton()->isDefault());
        QCOMPARE(f.dialog.StartButton()->text(), QString("&Start"));
        QCOMPARE(f.dialog.StopButton()->text(), QString("S&top"));
        QCOMPARE(f.dialog.ExitButton()->text(), QString("E&xit"));
        QCOMPARE(f.dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(f.dialog.actions().size(), 1);
        QCOMPARE(f.dialog.actions().front()->text(), QString("&About Kassgate..."));
        // ... and the same action in the Help menu.
        const auto* menus = f.dialog.findChild<QMenuBar*>("menuBar");
        QVERIFY(menus != nullptr);
        QCOMPARE(menus->actions().size(), 1);
        QCOMPARE(menus->actions().front()->text(), QString("&Help"));
        // The same QAction object, not a copy with the same text, must sit in the Help menu, so
        // both places trigger one handler.
        QVERIFY(menus->actions().front()->menu()->actions().contains(f.dialog.actions().front()));
        QCOMPARE(f.dialog.PasswordEdit()->text(), QString());
        QCOMPARE(f.dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(f.dialog.LogPane()->isReadOnly());
        QVERIFY(f.dialog.LogPane()->toPlainText().isEmpty());
    }

    // The machine's ports are offered; a number or a path may still be typed.
    void SerialPortComboOffersTheMachinesPorts() {
        Fixture f;
        QVERIFY(f.dialog.SerialPortCombo()->isEditable());
        QStringList offered;
        for (int i = 0; i < f.dialog.SerialPortCombo()->count(); ++i)
            offered << f.dialog.SerialPortCombo()->itemText(i);
        QStringList devices;
        for (const std::string& device : kassgate::SerialPortDevices())
            devices << QString::fromStdString(device);
        QCOMPARE(offered, devices);
        QCOMPARE(f.dialog.SerialPortCombo()->currentText(), QString("1"));
    }

    // The password field guards the server from the next Start on, and the pane
    // shows the refusal.
    void PasswordAndLogPaneTakeEffectAtStart() {
        // The password is set before Start, and the test shows it takes effect then, when the
        // server is created.
        Fixture f;
        PtyMaster line;
        const quint16 port = FreeTcpPort();
        f.dialog.PasswordEdit()->setText("s3cret");
        f.Start(port, line.SlavePath());
        QVERIFY(f.dialog.IsRunning());

        QTcpSocket tool;
        tool.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(tool.waitForConnected(5000));
        // The refusal line names the tool by address and local port, so the expected text is built
        // from this socket's own port.
        const QString peer = "127.0.0.1:" + QString::number(tool.localPort());
        QSignalSpy disconnected(&tool, &QTcpSocket::disconnected);
        // The frame follows the layout spelled out in PacketLoopTest: length 5, SET 5, CMD 1, N 0,
        // ECR number 1, RESULT 0, and no text, so it carries no password.
        tool.write(QByteArray("\x05\x05\x01\x00\x01\x00", 6));
        QVERIFY(disconnected.wait(5000));
        // The answer is the same frame with RESULT set to 8, the value the packet loop answers a
        // refused connection with. The server then closes the socket, which is why the disconnect
        // comes before this read.
        QCOMPARE(tool.readAll(), QByteArray("\x05\x05\x01\x00\x01\x08", 6));
        const QString pane = f.dialog.LogPane()->toPlainText();
        QVERIFY2(pane.contains("refused " + peer + ": wrong password"), qPrintable(pane));
        // A refusal is logged in the pane only; it does not reach the message sink.
        QVERIFY(f.messages.isEmpty());
    }

    void InitialValuesComeFromTheCaller() {
        // Any field left unset keeps its default. The three set here are all checked in the fields
        // the dialog shows.
        kassgate::ServerSettings settings;
        settings.tcpPort = 5123;
        settings.serialPort = "/dev/ttyUSB0";
        settings.baud = 9600;
        CKassgateDlg dialog(settings);
        QCOMPARE(dialog.ServerPortEdit()->text(), QString("5123"));
        QCOMPARE(dialog.SerialPortEdit()->text(), QString("/dev/ttyUSB0"));
        QCOMPARE(dialog.BaudCombo()->currentText(), QString("9600"));
    }

    // Start listens and opens the line at the chosen rate; a connected tool is
    // served; Stop closes the tool's connection and frees the port at once.
    void StartServesAndStopClosesEverything() {
        Fixture f;
        PtyMaster line;
        const quint16 port = FreeTcpPort();
        // Index 2 of the baud list is "9600". The check below reads that rate back from the pty.
        f.dialog.BaudCombo()->setCurrentIndex(2);
        f.Start(port, line.SlavePath());
        // On failure the collected messages are printed, to show why Start was refused.
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(f.dialog.IsRunning());
        QVERIFY(!f.dialog.StartButton()->isEnabled());
        QVERIFY(f.dialog.StopButton()->isEnabled());

        termios settings{};
        // The master's file descriptor reports the terminal settings that the server applied
        // through the slave path.
        QCOMPARE(tcgetattr(line.Fd(), &settings), 0);
        QCOMPARE(cfgetospeed(&settings), speed_t(B9600));

        QTcpSocket tool;
        tool.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(tool.waitForConnected(5000));
        // This is COP_DISC, which the server echoes back itself without writing to the line, so
        // the pty needs no one answering on it.
        const QByteArray echo("\x05\x05\x02\x00\x01\x00", 6);
        tool.write(echo);
        // The spy is made after the write. That still works, because readyRead is only delivered
        // once wait() spins the event loop.
        QSignalSpy answered(&tool, &QIODevice::readyRead);
        QVERIFY(answered.wait(5000));
        QCOMPARE(tool.readAll(), echo);

        QSignalSpy disconnected(&tool, &QTcpSocket::disconnected);
        QTest::mouseClick(f.dialog.StopButton(), Qt::LeftButton);
        QVERIFY(f.ButtonsShowStopped());
        QVERIFY(!f.dialog.IsRunning());
        // The port must be bindable as soon as the click returns, before the event loop has
        // processed the tool's disconnect.
        QVERIFY(PortIsFree(port));
        QVERIFY(disconnected.wait(5000));

        // The line was closed as well: it can be opened again.
        f.Start(port, line.SlavePath());
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        QVERIFY(f.dialog.IsRunning());
    }

    void BusyTcpPortIsRefused() {
        Fixture f;
        PtyMaster line;
        QTcpServer other;
        // Port 0 makes the system choose a free port, which this server then holds, so the
        // dialog's listen on it must fail.
        QVERIFY(other.listen(QHostAddress::Any, 0));
        f.Start(other.serverPort(), line.SlavePath());
        // Only this exact text is accepted, and it must appear once. The buttons must come back to
        // their stopped state.
        QCOMPARE(f.messages,
                 QStringList{"Unable to Listen on Tillora port,please try another port"});
        QVERIFY(f.ButtonsShowStopped());
        QVERIFY(!f.dialog.IsRunning());
    }

    void MissingSerialPortFreesTheTcpPort() {
        Fixture f;
        const quint16 port = FreeTcpPort();
        // The listener is opened first and the serial device second. With no such device, the test
        // checks that the listener is closed again and the port can be bound.
        f.Start(port, "/dev/kassgate-test-no-such-device");
        QCOMPARE(f.messages, QStringList{QString::fromUtf8(kassgate::kSerialOpenFailed)});
        // The constant holds this Bulgarian text, so the message shows the same wording whatever
        // the locale.
        QCOMPARE(f.messages.front(), QString("Серийния порт не може да бъде отворен"));
        QVERIFY(f.ButtonsShowStopped());
        QVERIFY(PortIsFree(port));
    }

    // Each row names one field by index into the edits and focused arrays of the test, the text
    // typed into it, and the single message expected.
    void RefusedFieldKeepsTheServerStopped_data() {
        QTest::addColumn<int>("field"); // 0 TCP port, 1 serial port, 2 password
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("tcp letters") << 0 << "abc"
                                     << "Enter a positive integer.";
        QTest::newRow("tcp empty") << 0 << ""
                                   << "Enter a positive integer.";
        // Both 70000 and 0 parse as integers, so they get the range message, while "abc" and an
        // empty field get the integer message.
        QTest::newRow("tcp above 65535") << 0 << "70000"
                                         << "Enter a TCP port number from 1 to 65535.";
        QTest::newRow("tcp zero") << 0 << "0"
                                  << "Enter a TCP port number from 1 to 65535.";
        QTest::newRow("serial letters") << 1 << "abc"
                                        << "Enter a positive integer.";
        QTest::newRow("serial empty") << 1 << ""
                                      << "Enter a positive integer.";
        // These two characters have no Windows-1251 encoding, so the password is refused before
        // anything is started.
        QTest::newRow("password beyond Windows-1251")
            << 2 << QString::fromUtf8("\u5BC6\u7801")
            << "The password holds a character that Windows-1251 cannot hold.";
    }

    void RefusedFieldKeepsTheServerStopped() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        // The window must be shown and exposed, because otherwise focusWidget() would not report
        // which field got the focus.
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        QLineEdit* const edits[] = {f.dialog.ServerPortEdit(), f.dialog.SerialPortEdit(),
                                    f.dialog.PasswordEdit()};
        // The serial field's focus is expected on the combo box itself, even though its text is
        // set through SerialPortEdit.
        QWidget* const focused[] = {f.dialog.ServerPortEdit(), f.dialog.SerialPortCombo(),
                                    f.dialog.PasswordEdit()};
        edits[field]->setText(text);

        QTest::mouseClick(f.dialog.StartButton(), Qt::LeftButton);
        QCOMPARE(f.messages, QStringList{message});
        QVERIFY(f.ButtonsShowStopped());
        QVERIFY(!f.dialog.IsRunning());
        // After a refusal the focus is moved to the field that was refused.
        QCOMPARE(f.dialog.focusWidget(), focused[field]);

        // Exit refuses the same field and the dialog stays.
        f.messages.clear();
        // Exit checks the same fields as Start. A bad field keeps the dialog open and repeats the
        // message once.
        QTest::mouseClick(f.dialog.ExitButton(), Qt::LeftButton);
        QCOMPARE(f.messages, QStringList{message});
        QVERIFY(f.dialog.isVisible());
    }

    // Return in a line edit triggers the dialog's default handling. With a bad port it only brings
    // the message; once every field is valid, the dialog finishes with Accepted.
    void EnterInAFieldEndsTheDialogWhenTheFieldsAreValid() {
        Fixture f;
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        QSignalSpy finished(&f.dialog, &QDialog::finished);

        f.dialog.ServerPortEdit()->setText("abc");
        f.dialog.ServerPortEdit()->setFocus();
        // The focus is set first so that the key event reaches the field the way a typed Return
        // would.
        QTest::keyClick(f.dialog.ServerPortEdit(), Qt::Key_Return);
        QCOMPARE(f.messages, QStringList{"Enter a positive integer."});
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(finished.count(), 0);

        f.dialog.ServerPortEdit()->setText("5000");
        f.dialog.SerialPortEdit()->setText("/dev/ttyUSB0");
        f.dialog.SerialPortEdit()->setFocus();
        QTest::keyClick(f.dialog.SerialPortEdit(), Qt::Key_Return);
        // Exactly one finished signal is emitted, so the invalid Return above ended nothing.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!f.dialog.isVisible());
    }

    // Escape rejects the dialog and skips the field checks: the invalid port brings no message.
    void EscapeEndsTheDialogWithoutTakingTheFields() {
        Fixture f;
        f.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
        f.dialog.ServerPortEdit()->setText("abc");
        QTest::keyClick(f.dialog.ServerPortEdit(), Qt::Key_Escape);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!f.dialog.isVisible());
        QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    }

    // The socket is declared outside the block so that it outlives the Fixture. That lets the test
    // watch what happens to it when the dialog is destroyed.
    void EndingTheDialogStopsTheServer() {
        PtyMaster line;
        const quint16 port = FreeTcpPort();
        QTcpSocket tool;
        {
            Fixture f;
            f.Start(port, line.SlavePath());
            QVERIFY(f.dialog.IsRunning());
            tool.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(tool.waitForConnected(5000));
        }
        QVERIFY(PortIsFree(port));
        // The disconnect may already have been processed while the socket was in use, so the test
        // waits only if the socket still thinks it is connected.
        if (tool.state() != QAbstractSocket::UnconnectedState)
            QVERIFY(tool.waitForDisconnected(5000));
    }
};

QTEST_MAIN(KassgateDlgTest)
#include "KassgateDlgTest.moc"
