/*
 * Wires the relay server, the ECR's serial port and the log together, and runs the start and stop
 * sequence. The constructor routes each relayed command through EcrTransaction on port_, sends the
 * relay's messages to Report, and sends its events and the port's line events to the log. Start
 * ends any earlier run, opens the log, configures the listener and opens it, then opens the serial
 * port. If the port fails, it closes the listener again.
 */
#include "server/app/ServerRunner.h"

#include "server/serial/EcrTransaction.h"
#include "server/serial/QtSerialDevice.h"

#include <QDebug>

namespace {

// Bytes as upper-case hex pairs separated by spaces; for example, 0x02 0xAB gives "02 AB".
QString Hex(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex(' ').toUpper();
}

} // namespace

namespace kassgate {

// The lambdas hold this; copying is deleted, so the pointer stays the object's own.
ServerRunner::ServerRunner() {
    relay_.SetTransaction(
        [this](std::string_view request, std::string& answer, ecrserial::Status& status) {
            return ecrserial::EcrTransaction(port_, request, answer, status);
        });
    relay_.SetMessageHandler([this](const QString& message) { Report(message); });
    relay_.SetEventHandler([this](const QString& line) { log_.Write(line); });
    port_.SetObserver(
        [this](ecrserial::LineEvent event, std::string_view bytes) { OnLineEvent(event, bytes); });
}

ServerRunner::~ServerRunner() {
    Stop();
}

void ServerRunner::SetMessageHandler(MessageHandler handler) {
    message_ = std::move(handler);
}

bool ServerRunner::Start(const ServerSettings& settings) {
    // A second Start first closes the earlier listener and port and writes its "stop".
    Stop();
    QString error;
    // An empty logPath means no file; the sinks still receive lines.
    if (!settings.logPath.isEmpty() && !log_.OpenFile(settings.logPath, &error)) {
        Report(tr("Cannot open the log file %1: %2").arg(settings.logPath, error));
        return false;
    }
    verbose_ = settings.verbose;
    relay_.SetAllowList(settings.allow);
    relay_.SetPassword(settings.password);
    if (!relay_.Listen(settings.listen, settings.tcpPort)) {
        Report(tr(kListenFailed));
        return false;
    }
    // While the register works on a command, the server sees to the others.
    if (ecrserial::OpenComPort(port_, settings.serialPort, settings.baud,
                               [this] { relay_.WhileCommandRuns(); }) != 0) {
        // Closes the listener that was already open, so a failed start leaves no listener open.
        relay_.Close();
        Report(tr(kSerialOpenFailed));
        return false;
    }
    // The log's lines stay in English in every language: they go to files that
    // are searched and compared, and read beside the relay's own lines.
    log_.Write(QStringLiteral("start: listening on %1, ECR on %2 at %3 baud")
                   .arg(EndpointText(settings.listen, relay_.ServerPort()),
                        QString::fromStdString(ecrserial::SerialDeviceName(settings.serialPort)))
                   .arg(settings.baud));
    return true;
}

void ServerRunner::Stop() {
    // Read before closing, because IsRunning looks at both the listener and the port; "stop" is
    // written only for a run that was up.
    const bool running = IsRunning();
    relay_.Close();
    ecrserial::CloseComPort(port_);
    if (running)
        log_.Write(QStringLiteral("stop"));
    log_.CloseFile();
}

void ServerRunner::OnLineEvent(ecrserial::LineEvent event, std::string_view bytes) {
    using ecrserial::LineEvent;
    // Device loss and return are always logged; the frame traces appear only with verbose.
    switch (event) {
    case LineEvent::DeviceLost:
        log_.Write(QStringLiteral("line lost: the ECR's device is gone; the next command "
                                  "opens it again"));
        break;
    case LineEvent::DeviceBack:
        log_.Write(QStringLiteral("line back: the ECR's device is open again"));
        break;
    case LineEvent::FrameSent:
        if (verbose_)
            log_.Write(QStringLiteral("line > ") + Hex(bytes));
        break;
    case LineEvent::AnswerReceived:
        if (verbose_)
            log_.Write(QStringLiteral("line < ") + Hex(bytes));
        break;
    case LineEvent::NoAnswer:
        if (verbose_)
            log_.Write(QStringLiteral("line < no valid answer: ") + Hex(bytes));
        break;
    }
}

bool ServerRunner::IsRunning() const {
    // Both must be open; a listener without a port counts as stopped.
    return relay_.IsListening() && port_.IsOpen();
}

quint16 ServerRunner::ServerPort() const {
    return relay_.ServerPort();
}

void ServerRunner::Report(const QString& message) const {
    // Without a handler, the text goes to Qt's warning output.
    if (message_)
        message_(message);
    else
        qWarning().noquote() << message;
}

} // namespace kassgate
