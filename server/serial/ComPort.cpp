/*
 * Holds a port's serial device and an optional opener that brings it back. Attach and Close own
 * the device. Lose drops a failed device but keeps the opener, so the port still counts as open.
 * Ready, called before a transaction, opens such a port's device again, draws a fresh sequence
 * byte and tells the observer. SerialDeviceName turns a port number into a device path.
 */
#include "server/serial/ComPort.h"

#include <algorithm>
#include <charconv>
#include <random>

namespace ecrserial {

ComPort::ComPort() : ComPort(SteadyClock::Instance()) {}

ComPort::ComPort(const Clock& clock) : clock_(&clock) {}

ComPort::~ComPort() {
    Close();
}

void ComPort::Attach(std::unique_ptr<SerialDevice> device, DeviceOpener reopen) {
    Close();
    device_ = std::move(device);
    reopen_ = std::move(reopen);
    DrawSequence();
}

void ComPort::DrawSequence() {
    std::minstd_rand random(clock_->NowMs());
    // For example, a low byte of 0x05 gives 0x25, so SEQ stays in 0x20..0xFF.
    sequence = static_cast<std::uint8_t>(random() & 0xFF) | 0x20;
}

void ComPort::Close() {
    // Cleared first, so a port whose device is lost also becomes closed.
    reopen_ = nullptr;
    if (!device_)
        return;
    device_->Purge(SerialDevice::Direction::Both);
    device_->Close();
    device_.reset();
}

void ComPort::Lose() {
    if (!device_ || !reopen_)
        return;
    // A gone device has nothing left to purge.
    device_->Close();
    device_.reset();
    Notify(LineEvent::DeviceLost);
}

bool ComPort::Ready() {
    if (device_ && device_->Failed())
        Lose(); // the device may be back already: try it at once
    if (device_)
        return true;
    if (!reopen_)
        return false;
    device_ = reopen_();
    if (!device_)
        return false;
    DrawSequence();
    Notify(LineEvent::DeviceBack);
    return true;
}

void CloseComPort(ComPort& port) {
    port.Close();
}

std::string SerialDeviceName(const std::string& portNameOrNumber) {
    const std::string& text = portNameOrNumber;
    const bool isNumber = !text.empty() && std::all_of(text.begin(), text.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    if (!isNumber)
        return text;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Zero, or digits too large for unsigned, give an empty name.
    if (error != std::errc() || number == 0)
        return {};
#ifdef _WIN32
    return "COM" + std::to_string(number);
#else
    // For example, "1" gives /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(number - 1);
#endif
}

} // namespace ecrserial
