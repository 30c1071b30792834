#pragma once
// The record of the serial port the ECR is attached to.
#include "server/serial/Clock.h"
#include "server/serial/SerialDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ecrserial {

// What happens on the line, for a log of it.
enum class LineEvent {
    FrameSent,      // bytes: one transmission of a request frame
    AnswerReceived, // bytes: the valid answer frame
    NoAnswer,       // bytes: what came instead of a valid answer (maybe nothing)
    DeviceLost,     // the device failed; the port opens it again for the next command
    DeviceBack,     // a lost device was opened again
};
using LineObserver = std::function<void(LineEvent event, std::string_view bytes)>;

// Opens the port's device again after it was lost; null while it is still absent.
using DeviceOpener = std::function<std::unique_ptr<SerialDevice>()>;

// Closed until a device is attached. Owns the device; the clock is borrowed and
// must outlive the record.
struct ComPort {
    ComPort();
    explicit ComPort(const Clock& clock);
    ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // Open from Attach to Close, also while a lost device waits to be opened again.
    bool IsOpen() const { return device_ != nullptr || reopen_ != nullptr; }

    // Takes an opened device, closing the one held before, and draws a new sequence
    // byte: the low byte of a random number seeded with the tick count, bit 0x20 set.
    // With reopen, a device that fails later is opened again by it (see Lose).
    void Attach(std::unique_ptr<SerialDevice> device, DeviceOpener reopen = {});
    // Purges both directions and closes the device; nothing when closed.
    void Close();

    // The device failed: with an opener it is closed now and the next Ready opens it
    // again; without one nothing changes.
    void Lose();
    // Whether a device is there for a transaction: loses one that reported a
    // failure, and opens a lost one again (drawing a new sequence byte).
    bool Ready();

    SerialDevice* Device() const { return device_.get(); }
    const Clock& TickClock() const { return *clock_; }

    void SetObserver(LineObserver observer) { observer_ = std::move(observer); }
    void Notify(LineEvent event, std::string_view bytes = {}) const {
        if (observer_)
            observer_(event, bytes);
    }

    // SEQ of the next request frame; in 0x20..0xFF once a device has been attached.
    std::uint8_t sequence = 0x20;

private:
    void DrawSequence();

    const Clock* clock_;
    std::unique_ptr<SerialDevice> device_;
    DeviceOpener reopen_;
    LineObserver observer_;
};

void CloseComPort(ComPort& port);

// The device of a port: a number N is the N-th serial port (/dev/ttyS<N-1>, COM<N> on
// Windows); any other text is a device path used as it is. Empty for the number 0, a
// number out of range, or an empty text.
std::string SerialDeviceName(const std::string& portNameOrNumber);

} // namespace ecrserial
