#pragma once
// The serial ports of the machine as a technician looks for them, and finding
// the port and rate a register answers on.
#include "server/serial/Clock.h"
#include "server/serial/SerialDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ecrserial {

struct SerialPortEntry {
    std::string device; // the path to open: /dev/ttyUSB0
    std::string description;
    std::string manufacturer;
    std::optional<std::uint16_t> vendorId, productId; // of a USB device
};

// "/dev/ttyUSB0<TAB>USB-Serial Controller<TAB>Prolific<TAB>067b:2303": the fields
// separated by tabs, "-" for one the system does not know.
std::string PortLine(const SerialPortEntry& port);

// Opens a device at a rate; null when it cannot be opened.
using DeviceFactory =
    std::function<std::unique_ptr<SerialDevice>(const std::string& device, std::uint32_t baud)>;

struct ProbeResult {
    bool opened = false;               // the device could be opened at all
    std::optional<std::uint32_t> baud; // the first rate a register answered at
};

// The harmless command a probe sends: read row 1 of the header lines (table 6).
extern const std::string kProbeRequest;

// Tries the device at each rate in turn with kProbeRequest, until a register
// answers with a valid frame (an error answer counts: something answered).
ProbeResult ProbePort(const DeviceFactory& open, const std::string& device,
                      const std::vector<std::uint32_t>& rates, const Clock& clock);

} // namespace ecrserial
