#pragma once
// The commands of the PLU item table (table 0).
#include "tool/data/Fixed.h"
#include "tool/link/EcrCommonCommands.h"

#include <cstdint>

namespace tillora {

class TEcrPluDatabaseCommands : public TEcrCommonCommands {
public:
    // CMD 10: deletes one item.
    void DeleteItem(std::int64_t item);
    // CMD 8: the report entry of the first sold item at or after `item`. After
    // a "D" answer (no more items) `item` is -1 and `qty`, `amount` are left as
    // they were; an item field that is not a number gives -1, and a quantity or
    // amount that is not a number gives 0.
    void ReadItemReport(std::int64_t& item, Fixed& qty, Fixed& amount);
    // CMD 13 then CMD 12 delete every item.
    void Command13();
    void Command12();
};

} // namespace tillora
