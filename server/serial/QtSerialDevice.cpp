#include "server/serial/QtSerialDevice.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace ecrserial {

namespace {
// The frame goes into the driver's buffer at once; this only guards against a line
// that takes nothing at all.
constexpr int kWriteTimeoutMs = 5000;

// Marks the device busy for the time of one call.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

bool IsDeviceGone(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::PermissionError ||
           error == QSerialPort::DeviceNotFoundError;
}

} // namespace

QtSerialDevice::QtSerialDevice() {
    QObject::connect(&port_, &QIODevice::readyRead, [this] { OnReadyRead(); });
    QObject::connect(&port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
        if (IsDeviceGone(e))
            failed_ = true;
    });
}

void QtSerialDevice::OnReadyRead() {
    if (busy_)
        return;
    discarded_ += static_cast<std::uint64_t>(port_.skip(port_.bytesAvailable()));
}

std::unique_ptr<QtSerialDevice>
QtSerialDevice::Open(const std::string& deviceName, std::uint32_t baud, WhileWaiting whileWaiting) {
    if (deviceName.empty())
        return nullptr;
    std::unique_ptr<QtSerialDevice> device(new QtSerialDevice);
    device->whileWaiting_ = std::move(whileWaiting);
    device->port_.setPortName(QString::fromStdString(deviceName));
    if (!device->port_.open(QIODevice::ReadWrite))
        return nullptr;
    device->Configure(baud);
    return device;
}

void QtSerialDevice::Configure(std::uint32_t baud) {
    const auto rate =
        static_cast<qint32>(std::min<std::uint32_t>(baud, std::numeric_limits<qint32>::max()));
    port_.setBaudRate(rate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    // A pseudo-terminal has no DTR and RTS: the error it reports is no reason to fail.
    port_.clearError();
}

bool QtSerialDevice::Write(std::string_view bytes) {
    const BusyScope busy(busy_);
    // Straight to the driver when nothing of Qt's waits ahead of it: the frame
    // leaves in one call instead of after a round of waiting for readiness.
    if (port_.bytesToWrite() == 0) {
        const ssize_t n = ::write(static_cast<int>(port_.handle()), bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        if (bytes.empty())
            return true;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(bytes.data(), size) != size)
        return false;
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(kWriteTimeoutMs)) {
            port_.clearError();
            return false;
        }
    }
    return true;
}

bool QtSerialDevice::Read(std::string& out, std::uint32_t timeoutMs) {
    const BusyScope busy(busy_);
    const QDeadlineTimer deadline{std::chrono::milliseconds(timeoutMs)};
    for (;;) {
        // Also while the register sends SYN after SYN: the caller's work goes on.
        if (whileWaiting_ && nextWhileWaiting_.hasExpired()) {
            whileWaiting_();
            nextWhileWaiting_.setRemainingTime(kWaitSliceMs);
        }
        // waitForReadyRead waits for bytes beyond those QSerialPort already holds,
        // which may have come while a frame was written or the caller worked.
        if (port_.bytesAvailable() > 0)
            break;
        qint64 wait = std::max<qint64>(0, deadline.remainingTime());
        if (whileWaiting_)
            wait = std::min<qint64>(wait, std::max<qint64>(0, nextWhileWaiting_.remainingTime()));
        if (port_.waitForReadyRead(
                static_cast<int>(std::min<qint64>(wait, std::numeric_limits<int>::max()))))
            break;
        const bool timedOut = port_.error() == QSerialPort::TimeoutError;
        port_.clearError();
        if (!timedOut || failed_)
            return false;
        if (deadline.hasExpired())
            return true;
    }
    const QByteArray data = port_.readAll();
    out.append(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

void QtSerialDevice::Purge(Direction direction) {
    switch (direction) {
    case Direction::Input:
        port_.clear(QSerialPort::Input);
        break;
    case Direction::Output:
        port_.clear(QSerialPort::Output);
        break;
    case Direction::Both:
        port_.clear(QSerialPort::AllDirections);
        break;
    }
}

void QtSerialDevice::Close() {
    port_.close();
}

int OpenComPort(ComPort& port, const std::string& portNameOrNumber, std::uint32_t baud,
                WhileWaiting whileWaiting) {
    CloseComPort(port);
    const std::string name = SerialDeviceName(portNameOrNumber);
    auto device = QtSerialDevice::Open(name, baud, whileWaiting);
    if (!device)
        return 1;
    port.Attach(std::move(device), [name, baud, whileWaiting]() -> std::unique_ptr<SerialDevice> {
        return QtSerialDevice::Open(name, baud, whileWaiting);
    });
    return 0;
}

} // namespace ecrserial
