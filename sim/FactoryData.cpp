/*
 * Fills the tables with their factory rows. The configuration row gets 1 in its first field and 0
 * in the rest, and the receipt format gets eight zeros. Header and footer lines are blank,
 * payments are named in order, department keys are 0, and there is one row of IP settings. Text
 * literals pass through Ecr, which converts them from UTF-8 to Windows-1251. Ecr throws
 * logic_error for any character the code page lacks.
 */
#include "sim/FactoryData.h"

#include "common/Cp1251.h"

#include <stdexcept>
#include <string_view>

namespace ecrsim {

namespace {

constexpr int kConfiguration = 1;
constexpr int kPayments = 3;
constexpr int kReceiptFormat = 5;
constexpr int kHeaderLines = 6;
constexpr int kFooterLines = 7;
constexpr int kDepartmentKeys = 12;
constexpr int kIpSettings = 14;

constexpr std::string_view kPaymentNames[] = {"В БРОЙ", "КАРТА",  "ЧЕК",
                                              "ВАУЧЕР", "КРЕДИТ", "ДРУГО"};

std::string Ecr(std::string_view utf8) {
    auto text = cp1251::FromUtf8(utf8);
    if (!text)
        throw std::logic_error("factory text outside Windows-1251");
    return *text;
}

// Every row of a table from its first to its last, each field `value`.
void FillRows(EcrTables& tables, int number, const std::string& value) {
    // The table must have a layout, since the result is used without a check; its rows and field
    // count come from that layout.
    const TableLayout& layout = *FindTable(number);
    for (std::int64_t row = layout.firstRow; row <= layout.lastRow; ++row)
        tables.Put(number, row, Fields(layout.fields.size(), value));
}

} // namespace

void LoadFactoryData(EcrTables& tables) {
    // ECR number 1, every switch off.
    Fields configuration(FindTable(kConfiguration)->fields.size(), "0");
    configuration.front() = "1";
    tables.Put(kConfiguration, 1, std::move(configuration));
    tables.Put(kReceiptFormat, 1, {"0", "0", "0", "0", "0", "0", "0", "0"});
    FillRows(tables, kHeaderLines, "");
    FillRows(tables, kFooterLines, "");
    // Payment rows are numbered from 1 in the order of kPaymentNames, so the first name is row 1
    // and the sixth is row 6.
    std::int64_t row = 1;
    for (std::string_view name : kPaymentNames)
        tables.Put(kPayments, row++, {Ecr(name)});
    // No key is assigned a department yet.
    FillRows(tables, kDepartmentKeys, "0");
    tables.Put(kIpSettings, 1,
               {"192.168.001.100", "255.255.255.000", "192.168.001.001", "192.168.001.001",
                "000.000.000.000"});
}

} // namespace ecrsim
