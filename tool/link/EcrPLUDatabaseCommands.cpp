/*
 * Drives the PLU item table through the shared Run call, each item addressed as "0;<item>;".
 * ReadItemReport lets a caller walk sold items one answer at a time until a "D" answer sets the
 * item to -1.
 */
#include "tool/link/EcrPLUDatabaseCommands.h"

#include <fmt/format.h>

namespace tillora {

namespace {

std::string ItemText(std::int64_t item) {
    return fmt::format("0;{};", item);
}

} // namespace

void TEcrPluDatabaseCommands::DeleteItem(std::int64_t item) {
    Run(ecrlink::kCmdDeleteItem, ItemText(item));
}

void TEcrPluDatabaseCommands::ReadItemReport(std::int64_t& item, Fixed& qty, Fixed& amount) {
    const std::string answer = Run(ecrlink::kCmdItemReport, ItemText(item));
    if (IsEndOfTable(answer)) {
        item = -1;
        return;
    }
    // Field 2 is the item number the ECR answered with; fields 11 and 12 are taken as quantity and
    // amount.
    item = ParseInt64(GetField(answer, 2)).value_or(-1);
    qty = Fixed::Parse(GetField(answer, 11)).value_or(Fixed());
    amount = Fixed::Parse(GetField(answer, 12)).value_or(Fixed());
}

void TEcrPluDatabaseCommands::Command13() {
    Run(ecrlink::kCmdDeleteAll, {});
}

void TEcrPluDatabaseCommands::Command12() {
    Run(ecrlink::kCmdDeleteAllFinish, {});
}

} // namespace tillora
