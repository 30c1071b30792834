#pragma once
// The items page of the models: wider departments, prices and price types
// than the generic items page, the price column's check of typed prices and
// the department check after every change of the table.
#include "tool/pages/FramePluDatabaseItems.h"

namespace tillora {

class TfrmPLUDatabase_QX_700_PLUS : public TfrmFramePluDatabaseItems {
public:
    TfrmPLUDatabase_QX_700_PLUS(TPageHost& host, const PageInfo& info);

    ValueRange StnRange() const override { return {0, 99}; }
    ValueRange PriceRange() const override { return {0, 99999999900}; }
    ValueRange PriceTypeRange() const override { return {0, 2}; }
    // The departments the check after a post or delete accepts.
    virtual ValueRange DeptRange() const { return {0, 99}; }

    // The price column's check of a typed price (DecPoint decides its form).
    void DBGColumns4UpdateData(std::string& typedText) const;

protected:
    void MarkDirty(tillora::MemTable& table) override;
};

} // namespace tillora
