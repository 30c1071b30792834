#include "bench/support/InProcessServer.h"

#include "server/serial/EcrTransaction.h"
#include "server/serial/QtSerialDevice.h"
#include "server/serial/SerialDevice.h"
#include "sim/Simulator.h"

#include <memory>
#include <stdexcept>

namespace benchsupport {

namespace {

// A serial device whose other end is a register in this process: what is
// written is served at once and its answer waits to be read. A busy register's
// SYNs come all at once ahead of its answer.
class MemoryLine : public ecrserial::SerialDevice {
public:
    explicit MemoryLine(const ecrsim::Options& options) : register_(options) {}

    bool Write(std::string_view bytes) override {
        waiting_ += register_.OnBytes(bytes);
        return true;
    }
    bool Read(std::string& out, std::uint32_t /*timeoutMs*/) override {
        out += waiting_;
        waiting_.clear();
        return true;
    }
    void Purge(Direction direction) override {
        if (direction != Direction::Output)
            waiting_.clear();
    }
    void Close() override { waiting_.clear(); }

private:
    ecrsim::Simulator register_;
    std::string waiting_;
};

} // namespace

InProcessServer::InProcessServer(const ecrsim::Options& options, Line line) : sim_(options) {
    if (line == Line::Memory)
        port_.Attach(std::make_unique<MemoryLine>(options));
    else if (ecrserial::OpenComPort(port_, sim_.Start(), options.baud ? options.baud : 115200) != 0)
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
