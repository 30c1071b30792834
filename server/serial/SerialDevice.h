#pragma once
// What the ECR transaction needs of a serial device.
#include <cstdint>
#include <string>
#include <string_view>

namespace ecrserial {

class SerialDevice {
public:
    enum class Direction { Input, Output, Both };

    virtual ~SerialDevice() = default;

    // Sends all bytes. False when the device failed.
    virtual bool Write(std::string_view bytes) = 0;
    // Appends the bytes that have arrived to out; when none have, waits for the first
    // at most timeoutMs. Returning with nothing appended is a time-out, not a failure.
    // False when the device failed.
    virtual bool Read(std::string& out, std::uint32_t timeoutMs) = 0;
    // Drops what is buffered in that direction.
    virtual void Purge(Direction direction) = 0;
    virtual void Close() = 0;
    // True once the device reported that it is gone (a USB adapter unplugged, the
    // other end of a pty closed), also while no transaction ran.
    virtual bool Failed() const { return false; }
};

} // namespace ecrserial
