#pragma once
// kassgate --list-ports and --probe: finding the register's port on a new machine.
#include "server/serial/PortList.h"

#include <QCoreApplication>

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kassgate {

inline constexpr const char* kNoSerialPorts =
    QT_TRANSLATE_NOOP("kassgate::PortCommands", "No serial ports found.");

// The devices of the machine's serial ports, for the dialog's list.
std::vector<std::string> SerialPortDevices();

// One line per serial port (see ecrserial::PortLine), or kNoSerialPorts in the
// user's language. Returns 0.
int ListPorts(const std::vector<ecrserial::SerialPortEntry>& ports, std::ostream& out);

// Tries the port (a number or a path) or, without one, each port of the machine
// at the dialog's rates, 38400 first, and tells where a register answers.
// Returns 0 when one answered somewhere, 1 when none did.
int ProbePorts(const std::optional<std::string>& port, std::ostream& out);

} // namespace kassgate
