#pragma once
// The record of the serial port the ECR is attached to.
#include "server/serial/Clock.h"
#include "server/serial/SerialDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ecrserial {

// Closed until a device is attached. Owns the device; the clock is borrowed and
// must outlive the record.
struct ComPort {
    ComPort();
    explicit ComPort(const Clock& clock);
    ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    bool IsOpen() const { return device_ != nullptr; }

    // Takes an opened device, closing the one held before, and draws a new sequence
    // byte: the low byte of a random number seeded with the tick count, bit 0x20 set.
    void Attach(std::unique_ptr<SerialDevice> device);
    // Purges both directions and closes the device; nothing when closed.
    void Close();

    SerialDevice* Device() const { return device_.get(); }
    const Clock& TickClock() const { return *clock_; }

    // SEQ of the next request frame; in 0x20..0xFF once a device has been attached.
    std::uint8_t sequence = 0x20;

private:
    const Clock* clock_;
    std::unique_ptr<SerialDevice> device_;
};

void CloseComPort(ComPort& port);

// The device of a port: a number N is the N-th serial port (/dev/ttyS<N-1>, COM<N> on
// Windows); any other text is a device path used as it is. Empty for the number 0, a
// number out of range, or an empty text.
std::string SerialDeviceName(const std::string& portNameOrNumber);

} // namespace ecrserial
