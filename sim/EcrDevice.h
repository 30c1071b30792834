#pragma once
// The register's command interpreter: takes one request (command byte,
// sub-command byte, text) and gives the data text of its answer. No framing,
// no line, no faults.
#include "sim/EcrTables.h"
#include "sim/Registers.h"

#include <string>
#include <string_view>

namespace ecrsim {

// The error numbers of refused commands, answered as "E<number>".
enum class EcrError {
    BadSyntax = 1,      // the text is not "table;row;..." as the command needs
    UnknownTable = 2,   // no such table, or not the item table where one is needed
    RowOutOfRange = 3,  // row number outside the table's rows
    BadFields = 4,      // wrong field count, type or range
    ReadOnlyTable = 5,  // write to a report table
    WriteOnlyTable = 6, // read of the logo
    UnknownCommand = 7, // not command 0xFF or an unknown sub-command
    NotArmed = 8,       // delete all items without the preceding request
    TableFull = 9,      // no room for another row
    AnswerTooLong = 10, // the answer would not fit one frame
};

std::string ErrorText(EcrError error);

namespace subcommand {
inline constexpr unsigned char kInfo = 0x84;
inline constexpr unsigned char kWriteRow = 0x86;
inline constexpr unsigned char kItemReport = 0x88;
inline constexpr unsigned char kReadRow = 0x89;
inline constexpr unsigned char kDeleteItem = 0x8A;
inline constexpr unsigned char kDeleteAllItems = 0x8C;
inline constexpr unsigned char kArmDeleteAll = 0x8D;
} // namespace subcommand

class EcrDevice {
public:
    explicit EcrDevice(bool empty);

    std::string Execute(std::string_view request);

    const EcrTables& Tables() const { return tables_; }
    EcrTables& Tables() { return tables_; }
    const Registers& Counters() const { return registers_; }
    Registers& Counters() { return registers_; }

private:
    std::string Dispatch(unsigned char sub, std::string_view text);
    std::string ReadRow(std::string_view text) const;
    std::string WriteRow(std::string_view text);
    std::string ItemReport(std::string_view text) const;
    std::string DeleteItem(std::string_view text);
    std::string DeleteAllItems();

    EcrTables tables_;
    Registers registers_;
    bool deleteAllArmed_ = false;
};

} // namespace ecrsim
