#pragma once
// The serial port on QSerialPort, and opening the port record with it.
#include "server/serial/ComPort.h"
#include "server/serial/SerialDevice.h"

#include <QSerialPort>

#include <cstdint>
#include <memory>
#include <string>

namespace ecrserial {

// Works without a running event loop: every wait is one of QSerialPort's blocking waits.
class QtSerialDevice final : public SerialDevice {
public:
    // Opens the device for exclusive use, raw 8N1 at baud, no flow control, DTR and RTS
    // low. Null when it cannot be opened; settings that cannot be applied are ignored.
    static std::unique_ptr<QtSerialDevice> Open(const std::string& deviceName, std::uint32_t baud);

    bool Write(std::string_view bytes) override;
    bool Read(std::string& out, std::uint32_t timeoutMs) override;
    void Purge(Direction direction) override;
    void Close() override;

private:
    QtSerialDevice() = default;
    void Configure(std::uint32_t baud);

    QSerialPort port_;
};

// Opens the port given as a number or a device path (see SerialDeviceName) at baud,
// closing the one the record held. Returns 0 when open, 1 when it cannot be opened.
int OpenComPort(ComPort& port, const std::string& portNameOrNumber, std::uint32_t baud);

} // namespace ecrserial
