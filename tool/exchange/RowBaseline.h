#pragma once
// The rows a register is known to hold, to tell which rows of a page are not
// in it as the page shows them: rows edited, imported or loaded since the
// page was last read from or written to the register. Without anything
// known, every row is such a row.
#include "tool/data/MemTable.h"
#include "tool/exchange/LastKnownState.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace tillora {

class RowBaseline {
public:
    // The register holds the rows of `table` (after a whole read or write).
    void Take(const MemTable& table);
    // The register holds the state remembered at `place`, if any (a damaged
    // state is as none); `like` gives the fields.
    void Recall(const RegisterPlace& place, const MemTable& like);
    // Nothing is known of the register.
    void Forget();
    bool Known() const { return known_; }
    // The rows the register is known to hold (0 when nothing is known).
    int Count() const;

    // Whether row `row` (table order, posted) of `table` is not in the
    // register as it is: its key is not there or a value differs.
    bool Differs(const MemTable& table, int row) const;

private:
    void Reopen(const MemTable& like);
    void Index();

    std::unique_ptr<MemTable> rows_;
    std::unordered_map<std::string, int> byKey_;
    int keyField_ = 0;
    bool known_ = false;
};

} // namespace tillora
