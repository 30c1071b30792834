#pragma once
// The machine's serial ports, as QSerialPortInfo finds them. Pseudo-terminals
// are not among them.
#include "server/serial/PortList.h"

#include <vector>

namespace ecrserial {

std::vector<SerialPortEntry> AvailableSerialPorts();

// Opens a QtSerialDevice.
DeviceFactory QtDeviceFactory();

} // namespace ecrserial
