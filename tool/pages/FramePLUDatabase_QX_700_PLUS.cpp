/*
 * Widens the generic items page's ranges, checks each text typed into the price column against the
 * decimal point setting, and after every post or delete checks the current row's Stn against
 * DeptRange.
 */
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"

#include "tool/data/Error.h"
#include "tool/pages/PriceText.h"

#include <fmt/printf.h>

namespace tillora {

namespace {

constexpr const char* kValidDepartment = "Valid deprtment value is: %d - %d";

} // namespace

TfrmPLUDatabase_QX_700_PLUS::TfrmPLUDatabase_QX_700_PLUS(TPageHost& host, const PageInfo& info)
    : TfrmFramePluDatabaseItems(host, info) {
    ColumnByField("Prc").CheckTypedText = [this](std::string& text) {
        DBGColumns4UpdateData(text);
    };
}

void TfrmPLUDatabase_QX_700_PLUS::DBGColumns4UpdateData(std::string& typedText) const {
    CheckTypedPrice(typedText, DecPoint());
}

void TfrmPLUDatabase_QX_700_PLUS::MarkDirty(tillora::MemTable& table) {
    TfrmFramePluDatabaseItems::MarkDirty(table);
    const ValueRange departments = DeptRange();
    // The base handler runs first; with the range 0-99, a Stn of 120 throws with "0 - 99" filled
    // into the message.
    if (!departments.Contains(table.FieldByName("Stn").AsInteger()))
        throw Error(fmt::sprintf(kValidDepartment, departments.Low, departments.High));
}

} // namespace tillora
