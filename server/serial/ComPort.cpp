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

void ComPort::Attach(std::unique_ptr<SerialDevice> device) {
    Close();
    device_ = std::move(device);
    std::minstd_rand random(clock_->NowMs());
    sequence = static_cast<std::uint8_t>(random() & 0xFF) | 0x20;
}

void ComPort::Close() {
    if (!device_)
        return;
    device_->Purge(SerialDevice::Direction::Both);
    device_->Close();
    device_.reset();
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
    if (error != std::errc() || number == 0)
        return {};
#ifdef _WIN32
    return "COM" + std::to_string(number);
#else
    return "/dev/ttyS" + std::to_string(number - 1);
#endif
}

} // namespace ecrserial
