#include "server/app/ServerRunner.h"

#include "server/serial/EcrTransaction.h"
#include "server/serial/QtSerialDevice.h"

#include <QDebug>

namespace kassgate {

ServerRunner::ServerRunner() {
    relay_.SetTransaction(
        [this](std::string_view request, std::string& answer, ecrserial::Status& status) {
            return ecrserial::EcrTransaction(port_, request, answer, status);
        });
    relay_.SetMessageHandler([this](const QString& message) { Report(message); });
}

ServerRunner::~ServerRunner() {
    Stop();
}

void ServerRunner::SetMessageHandler(MessageHandler handler) {
    message_ = std::move(handler);
}

bool ServerRunner::Start(const ServerSettings& settings) {
    Stop();
    if (!relay_.Listen(settings.listen, settings.tcpPort)) {
        Report(QString::fromUtf8(kListenFailed));
        return false;
    }
    if (ecrserial::OpenComPort(port_, settings.serialPort, settings.baud) != 0) {
        relay_.Close();
        Report(QString::fromUtf8(kSerialOpenFailed));
        return false;
    }
    return true;
}

void ServerRunner::Stop() {
    relay_.Close();
    ecrserial::CloseComPort(port_);
}

bool ServerRunner::IsRunning() const {
    return relay_.IsListening() && port_.IsOpen();
}

quint16 ServerRunner::ServerPort() const {
    return relay_.ServerPort();
}

void ServerRunner::Report(const QString& message) const {
    if (message_)
        message_(message);
    else
        qWarning().noquote() << message;
}

} // namespace kassgate
