#pragma once
// The serial port on QSerialPort, and opening the port record with it.
#include "server/serial/ComPort.h"
#include "server/serial/SerialDevice.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ecrserial {

// Called again and again while a read waits for the register, at most kWaitSliceMs
// apart, so that the caller's thread can see to other work meanwhile. It must not
// use the device.
using WhileWaiting = std::function<void()>;

// Works without a running event loop: every wait is one of QSerialPort's blocking waits.
// While the event loop runs between transactions, bytes from the line are dropped as
// they come, so that a chattering line costs no memory.
class QtSerialDevice final : public SerialDevice {
public:
    static constexpr int kWaitSliceMs = 20;

    // Opens the device for exclusive use, raw 8N1 at baud, no flow control, DTR and RTS
    // low. Null when it cannot be opened; settings that cannot be applied are ignored.
    static std::unique_ptr<QtSerialDevice> Open(const std::string& deviceName, std::uint32_t baud,
                                                WhileWaiting whileWaiting = {});

    bool Write(std::string_view bytes) override;
    bool Read(std::string& out, std::uint32_t timeoutMs) override;
    void Purge(Direction direction) override;
    void Close() override;
    bool Failed() const override { return failed_; }

    // Bytes dropped because they came while no transaction ran.
    std::uint64_t Discarded() const { return discarded_; }

private:
    QtSerialDevice();
    void Configure(std::uint32_t baud);
    void OnReadyRead();

    QSerialPort port_;
    WhileWaiting whileWaiting_;
    QDeadlineTimer nextWhileWaiting_; // expired: call whileWaiting_ at the next chance
    bool busy_ = false;               // inside Write or Read: the bytes are the transaction's
    bool failed_ = false;
    std::uint64_t discarded_ = 0;
};

// Opens the port given as a number or a device path (see SerialDeviceName) at baud,
// closing the one the record held. A device that fails later is opened again by the
// next transaction. Returns 0 when open, 1 when it cannot be opened. whileWaiting goes
// to every device the port opens.
int OpenComPort(ComPort& port, const std::string& portNameOrNumber, std::uint32_t baud,
                WhileWaiting whileWaiting = {});

} // namespace ecrserial
