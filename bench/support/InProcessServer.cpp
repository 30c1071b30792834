#include "bench/support/InProcessServer.h"

#include "server/serial/EcrTransaction.h"
#include "server/serial/QtSerialDevice.h"

#include <stdexcept>

namespace benchsupport {

InProcessServer::InProcessServer(const ecrsim::Options& options) : sim_(options) {
    if (ecrserial::OpenComPort(port_, sim_.Start(), options.baud ? options.baud : 115200) != 0)
        throw std::runtime_error("cannot open the simulated register's line");
    server_.SetTransaction(
        [this](std::string_view request, std::string& answer, ecrserial::Status& status) {
            return ecrserial::EcrTransaction(port_, request, answer, status);
        });
    if (!server_.Listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen: " + server_.ListenError().toStdString());
}

InProcessServer::~InProcessServer() {
    Stop();
}

void InProcessServer::Stop() {
    server_.Close();
    ecrserial::CloseComPort(port_);
    sim_.Stop();
}

} // namespace benchsupport
